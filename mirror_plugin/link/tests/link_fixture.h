// A scripted partner in the test process and the records that reach it through the user-mode
// initiator library; the link pacing a test sets for its own run.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "mirror_plugin/link/link_pacing.h"
#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "tests/support/eventually.h"

namespace duplane {

inline constexpr char kOwnInitiator[] = "iqn.2026-12.local.lumivane.duplane:node1";
inline constexpr char kChapUser[] = "partner-user";
inline constexpr char kChapSecret[] = "partner-secret-12";
inline constexpr char kTargetUser[] = "target-user";
inline constexpr char kTargetSecret[] = "target-secret-34";
inline constexpr uint8_t kOpTestUnitReady = 0x00;

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A TEST UNIT READY request; a time-out of 0 leaves the choice to the device or transport.
inline ScsiPassThroughRequest TestUnitReady(uint32_t timeout_seconds = 0) {
  ScsiPassThroughRequest request = initiator::EmptyPassThroughRequest();
  request.CdbLength = 6;
  request.DataIn = initiator::kNoData;
  request.Cdb[0] = kOpTestUnitReady;
  request.TimeOutValue = timeout_seconds;
  return request;
}

inline ConnParams PartnerConnection(uint16_t port, const std::string& address = "127.0.0.1") {
  ConnParams connection{};
  Put(connection.szInitiatorName, kOwnInitiator);
  Put(connection.szTargetName, testing::kPartnerTarget);
  Put(connection.szLocalIPAddress, "0.0.0.0");
  Put(connection.szIPAddress, address);
  connection.usPort = port;
  return connection;
}

inline CHAPAuthParams Chap(uint32_t type) {
  CHAPAuthParams chap{};
  chap.ChapAuthType = type;
  if (type != kChapNone) {
    Put(chap.szChapLogin, kChapUser);
    Put(chap.szChapPassword, kChapSecret);
  }
  if (type == kChapMutual) {
    Put(chap.szMChapInitiatorName, kTargetUser);
    Put(chap.szMChapInitiatorSecret, kTargetSecret);
  }
  return chap;
}

// Binds `socket` to 127.0.0.1 at a free port and listens: the port, 0 when that failed.
inline uint16_t ListenOnLoopback(int socket) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(socket, 16) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

// The target ends a session on its own threads after the logout's answer: tests wait for it.
using test_support::Eventually;

// The link pacing `pacing` from here to the end of the scope, then what it was before.
class ScopedLinkPacing {
 public:
  explicit ScopedLinkPacing(const LinkPacing& pacing) : before_(CurrentLinkPacing()) { SetLinkPacing(pacing); }
  ~ScopedLinkPacing() { SetLinkPacing(before_); }
  ScopedLinkPacing(const ScopedLinkPacing&) = delete;
  ScopedLinkPacing& operator=(const ScopedLinkPacing&) = delete;

 private:
  LinkPacing before_;
};

class ScriptedPartnerTest : public ::testing::Test {
 protected:
  void StartPartner(uint32_t chap_type = kChapNone, uint16_t port = 0) {
    if (chap_type != kChapNone) {
      partner_.RequireChap(kChapUser, kChapSecret, chap_type == kChapMutual ? kTargetUser : "",
                           chap_type == kChapMutual ? kTargetSecret : "");
    }
    std::string error;
    ASSERT_TRUE(partner_.Start(&error, "127.0.0.1", port)) << error;
  }

  testing::ScriptedPartner partner_;
};

}  // namespace duplane
