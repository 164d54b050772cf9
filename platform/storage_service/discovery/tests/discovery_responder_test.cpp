// The discovery responder on loopback: it answers a request to its sender from its reply
// address, ignores anything that is not a request, and stops at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/net.h"
#include "platform/storage_service/discovery/discovery_responder.h"
#include "platform/wire/discovery/lan_discovery_datagram.h"

namespace storage_service {
namespace {

const os::Ipv4Address kLoopback = *os::ParseIpv4("127.0.0.1");

class DiscoveryResponderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiscoverySettings settings;
    settings.replyAddress = kLoopback;
    settings.controlPort = 3261;
    settings.identification = "Lumivane Storage Service v8.0.0.1 (Build 1, , Linux)";
    responder_ = std::make_unique<DiscoveryResponder>(settings);
    std::string error;
    ASSERT_TRUE(responder_->Start(&error)) << error;
    ASSERT_NE(responder_->port(), 0);
    ASSERT_EQ(client_.Create(os::SocketKind::kDatagram), os::kErrorSuccess);
    ASSERT_EQ(client_.Bind(kLoopback, 0), os::kErrorSuccess);
  }
  void Send(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(client_.SendTo(bytes.data(), bytes.size(), kLoopback, responder_->port()),
              static_cast<long>(bytes.size()));
  }
  // The next datagram within 5 s, with its sender.
  std::vector<std::uint8_t> Receive(os::Ipv4Address* sender) {
    if (client_.WaitReadable(5000) != os::ReadWait::kReadable) return {};
    std::vector<std::uint8_t> buffer(4096);
    const long count = client_.ReceiveFrom(buffer.data(), buffer.size(), sender, nullptr);
    buffer.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return buffer;
  }

  std::unique_ptr<DiscoveryResponder> responder_;
  os::Socket client_;
};

TEST_F(DiscoveryResponderTest, AnswersOnlyWholeRequestsWithItsPortAndIdentification) {
  const auto request = lan_discovery::EncodeRequest();
  std::vector<std::uint8_t> longer(request.begin(), request.end());
  longer.push_back(0);
  std::vector<std::uint8_t> wrongKind(request.begin(), request.end());
  std::memcpy(wrongKind.data() + 4, "Resp", 4);
  // None of these is a request; the reply that comes is the one to the real request after them.
  Send(std::vector<std::uint8_t>(request.begin(), request.begin() + 11));
  Send(longer);
  Send(wrongKind);
  Send({});
  Send(std::vector<std::uint8_t>(request.begin(), request.end()));
  os::Ipv4Address sender = 0;
  const std::vector<std::uint8_t> reply = Receive(&sender);
  EXPECT_EQ(sender, kLoopback);
  const auto decoded = lan_discovery::DecodeReply(reply.data(), reply.size());
  ASSERT_TRUE(decoded) << reply.size();
  EXPECT_EQ(decoded->controlPort, 3261);
  EXPECT_EQ(decoded->identification, "Lumivane Storage Service v8.0.0.1 (Build 1, , Linux)");
  // Nothing else was answered: a second request gets the next datagram.
  Send(std::vector<std::uint8_t>(request.begin(), request.end()));
  EXPECT_EQ(Receive(&sender), reply);
  EXPECT_EQ(client_.WaitReadable(300), os::ReadWait::kTimedOut);
}

TEST_F(DiscoveryResponderTest, ABurstOfJunkAndOversizedDatagramsLeavesItAnswering) {
  std::vector<std::uint8_t> junk(60000, 0x41);
  for (int i = 0; i < 200; ++i) {
    junk.resize(static_cast<size_t>(1 + (i * 397) % 60000));
    Send(junk);
  }
  const auto request = lan_discovery::EncodeRequest();
  Send(std::vector<std::uint8_t>(request.begin(), request.end()));
  os::Ipv4Address sender = 0;
  // Datagrams the socket's buffer had no room for are dropped by the kernel; the request that
  // comes after them may be one of them, so it is repeated until one is answered.
  std::vector<std::uint8_t> reply;
  for (int attempt = 0; attempt < 5 && reply.empty(); ++attempt) {
    reply = Receive(&sender);
    if (reply.empty()) Send(std::vector<std::uint8_t>(request.begin(), request.end()));
  }
  ASSERT_TRUE(lan_discovery::DecodeReply(reply.data(), reply.size()));
}

TEST_F(DiscoveryResponderTest, TwoRespondersOfOnePortBothAnswerABroadcast) {
  DiscoverySettings second;
  second.port = responder_->port();
  second.controlPort = 3300;
  DiscoveryResponder other(second);
  std::string error;
  ASSERT_TRUE(other.Start(&error)) << error;
  ASSERT_EQ(other.port(), responder_->port());
  ASSERT_EQ(client_.SetBroadcast(true), os::kErrorSuccess);
  const auto request = lan_discovery::EncodeRequest();
  ASSERT_EQ(client_.SendTo(request.data(), request.size(), *os::ParseIpv4("127.255.255.255"),
                           responder_->port()),
            12);
  std::vector<int> ports;
  for (int i = 0; i < 2; ++i) {
    os::Ipv4Address sender = 0;
    const std::vector<std::uint8_t> reply = Receive(&sender);
    const auto decoded = lan_discovery::DecodeReply(reply.data(), reply.size());
    ASSERT_TRUE(decoded) << i;
    ports.push_back(decoded->controlPort);
  }
  std::sort(ports.begin(), ports.end());
  EXPECT_EQ(ports, (std::vector<int>{3261, 3300}));
}

TEST(DiscoveryResponder, NamesTheReplyAddressItCannotUse) {
  DiscoverySettings settings;
  settings.replyAddress = *os::ParseIpv4("192.0.2.77");
  DiscoveryResponder responder(settings);
  std::string error;
  EXPECT_FALSE(responder.Start(&error));
  EXPECT_NE(error.find("192.0.2.77"), std::string::npos) << error;
}

}  // namespace
}  // namespace storage_service
