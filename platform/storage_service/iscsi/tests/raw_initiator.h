// A minimal initiator that writes PDUs byte by byte, for what libiscsi will not send:
// malformed PDUs and data digests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage_service/iscsi/crc32c.h"
#include "platform/storage_service/iscsi/pdu_layout.h"

namespace storage_service::iscsi {

using Header = std::array<uint8_t, kBhsLength>;

class RawInitiator {
 public:
  // Connects to `port` at the numeric IPv4 `host` (loopback unless given).
  explicit RawInitiator(uint16_t port, const char* host = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    connected_ = inet_pton(AF_INET, host, &address.sin_addr) == 1 &&
                 connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawInitiator() { close(fd_); }
  RawInitiator(const RawInitiator&) = delete;
  RawInitiator& operator=(const RawInitiator&) = delete;

  bool connected() const { return connected_; }
  void UseDigests(bool use) { digests_ = use; }
  // Sets the socket's receive buffer, and with it how much the target can send ahead.
  void SetReceiveBuffer(int bytes) { setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }

  // Sends a header and data segment (padded); with digests on, both digests follow, the data
  // digest spoiled when asked. A header without a data segment length gets the data's.
  bool Send(Header header, std::string_view data = {}, bool spoil_data_digest = false) {
    if (Load24(header.data() + bhs::kDataSegmentLength) == 0) {
      Store24(header.data() + bhs::kDataSegmentLength, uint32_t(data.size()));
    }
    std::vector<uint8_t> bytes(header.begin(), header.end());
    if (digests_) AppendDigest(&bytes, Crc32c(header.data(), header.size()));
    const size_t start = bytes.size();
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.resize(start + PaddedLength(uint32_t(data.size())), 0);
    if (digests_ && !data.empty()) {
      const uint32_t crc = Crc32c(bytes.data() + start, bytes.size() - start);
      AppendDigest(&bytes, spoil_data_digest ? ~crc : crc);
    }
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }

  bool SendBytes(std::string_view bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }

  // Reads one PDU (checking its digests when on); false when the target closed the connection
  // or sent nothing for ten seconds.
  bool Receive(Header* header, std::string* data) {
    if (!ReadExactly(header->data(), header->size())) return false;
    if (digests_) {
      uint8_t digest[kDigestLength];
      if (!ReadExactly(digest, sizeof digest)) return false;
      digests_ok_ = digests_ok_ && LoadDigest(digest) == Crc32c(header->data(), header->size());
    }
    const uint32_t length = Load24(header->data() + bhs::kDataSegmentLength);
    std::string padded(PaddedLength(length), '\0');
    if (!ReadExactly(padded.data(), padded.size())) return false;
    if (digests_ && length) {
      uint8_t digest[kDigestLength];
      if (!ReadExactly(digest, sizeof digest)) return false;
      digests_ok_ = digests_ok_ && LoadDigest(digest) == Crc32c(padded.data(), padded.size());
    }
    *data = padded.substr(0, length);
    return true;
  }

  bool digests_ok() const { return digests_ok_; }

  // True once the target has closed the connection (waits at most ten seconds).
  bool ClosedByTarget() {
    char byte;
    while (true) {
      pollfd fd{fd_, POLLIN, 0};
      if (poll(&fd, 1, 10000) <= 0) return false;
      ssize_t got = recv(fd_, &byte, 1, 0);
      if (got <= 0) return true;
    }
  }

 private:
  static void AppendDigest(std::vector<uint8_t>* bytes, uint32_t crc) {
    for (int shift = 0; shift < 32; shift += 8) bytes->push_back(uint8_t(crc >> shift));
  }
  static uint32_t LoadDigest(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  bool ReadExactly(void* buffer, size_t length) {
    auto* p = static_cast<char*>(buffer);
    while (length > 0) {
      pollfd fd{fd_, POLLIN, 0};
      if (poll(&fd, 1, 10000) <= 0) return false;
      ssize_t got = recv(fd_, p, length, 0);
      if (got <= 0) return false;
      p += got;
      length -= size_t(got);
    }
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool digests_ = false;
  bool digests_ok_ = true;
};

// A Login Request going straight from operational negotiation to the full feature phase.
inline Header LoginHeader(uint8_t version_min = 0) {
  Header h{};
  h[bhs::kOpcode] = uint8_t(Opcode::kLoginRequest) | bhs::kImmediateBit;
  h[bhs::kFlags] = login::kTransitBit | login::kStageOperational << login::kCurrentStageShift |
                   login::kStageFullFeature;
  h[login::kVersionMin] = version_min;
  h[login::kIsid] = 0x80;
  h[login::kIsid + 5] = 0x01;
  Store32(h.data() + bhs::kInitiatorTaskTag, 1);
  Store32(h.data() + login::kCmdSn, 1);
  return h;
}

inline std::string LoginText(const std::string& target, const std::string& extra = {}) {
  using namespace std::string_literals;
  return "InitiatorName=iqn.2026-12.local.lumivane:raw\0TargetName="s + target +
         "\0SessionType=Normal\0"s + extra;
}

// A request with the Final bit, initiator task tag 7 and `cmd_sn`.
inline Header CommandHeader(uint8_t opcode, uint32_t cmd_sn) {
  Header h{};
  h[bhs::kOpcode] = opcode;
  h[bhs::kFlags] = bhs::kFinalBit;
  Store32(h.data() + bhs::kInitiatorTaskTag, 7);
  Store32(h.data() + scsi_command::kCmdSn, cmd_sn);
  return h;
}

// WRITE(10) of `blocks` blocks at LBA 0, the first command after LoginHeader's login (which
// took no command number).
inline Header WriteHeader(uint32_t expected_length, uint16_t blocks) {
  Header h = CommandHeader(uint8_t(Opcode::kScsiCommand), 1);
  h[bhs::kFlags] |= scsi_command::kWriteBit;
  Store32(h.data() + scsi_command::kExpectedDataTransferLength, expected_length);
  h[scsi_command::kCdb] = 0x2a;
  Store16(h.data() + scsi_command::kCdb + 7, blocks);
  return h;
}

inline uint16_t LoginStatusOf(const Header& response) {
  return uint16_t(response[login::kStatusClass] << 8 | response[login::kStatusDetail]);
}

// Logs in to `target` in one Login Request with `keys` besides the session's own; true when
// the target admitted the session.
inline bool LogIn(RawInitiator& raw, const std::string& target, const std::string& keys = {}) {
  Header response;
  std::string data;
  return raw.Send(LoginHeader(), LoginText(target, keys)) && raw.Receive(&response, &data) &&
         LoginStatusOf(response) == 0;
}

// A login to `target` in two Login Requests, so that the target reaches its end of the login
// when the test chooses: Begin sends the first (staying in the operational stage), true when the
// target went along; Finish sends the last and returns the login's status (0xffff when no
// answer came).
class TwoStepLogin {
 public:
  explicit TwoStepLogin(RawInitiator& raw) : raw_(raw) {}

  bool Begin(const std::string& target) {
    Header first = LoginHeader();
    first[bhs::kFlags] = login::kStageOperational << login::kCurrentStageShift;  // no transit yet
    Header response;
    std::string data;
    if (!raw_.Send(first, LoginText(target)) || !raw_.Receive(&response, &data) ||
        LoginStatusOf(response) != 0) {
      return false;
    }
    stat_sn_ = Load32(response.data() + numbering::kStatSn);
    return true;
  }

  uint16_t Finish() {
    Header last = LoginHeader();
    Store32(last.data() + login::kExpStatSn, stat_sn_ + 1);
    Header response;
    std::string data;
    if (!raw_.Send(last) || !raw_.Receive(&response, &data)) return 0xffff;
    return LoginStatusOf(response);
  }

 private:
  RawInitiator& raw_;
  uint32_t stat_sn_ = 0;
};

// Whether the logged-in session answers an immediate NOP-Out numbered `cmd_sn` with its data.
inline bool Pings(RawInitiator& raw, uint32_t cmd_sn) {
  if (!raw.Send(CommandHeader(uint8_t(Opcode::kNopOut) | bhs::kImmediateBit, cmd_sn), "ping")) return false;
  Header response;
  std::string data;
  return raw.Receive(&response, &data) && response[bhs::kOpcode] == uint8_t(Opcode::kNopIn) && data == "ping";
}

}  // namespace storage_service::iscsi
