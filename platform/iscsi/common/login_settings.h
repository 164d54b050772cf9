// What an initiator needs to open one iSCSI connection: the names, the portal and the local
// address to leave from, the CHAP credentials in both directions and the ISID. Plain values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace initiator {

// A CHAP name and secret. The secret never reaches a log or an error text.
struct ChapCredentials {
  std::string name;
  std::string secret;
};

// The initiator part of the I_T nexus, in the random format: 0x80, the low 24 bits of
// `random`, then `qualifier`, so equal values always give the same six bytes.
struct Isid {
  uint32_t random = 0;
  uint16_t qualifier = 0;

  std::array<uint8_t, 6> Bytes() const {
    return {0x80, uint8_t(random >> 16), uint8_t(random >> 8), uint8_t(random), uint8_t(qualifier >> 8),
            uint8_t(qualifier)};
  }
  bool operator==(const Isid&) const = default;
};

enum class SessionKind {
  kNormal,     // to one target, for SCSI commands
  kDiscovery,  // SendTargets only
};

inline constexpr uint16_t kDefaultIscsiPort = 3260;

struct LoginSettings {
  SessionKind kind = SessionKind::kNormal;
  std::string initiator_name;
  std::string target_name;        // empty for discovery
  std::string portal_address;     // IPv4 address or host name
  uint16_t portal_port = kDefaultIscsiPort;
  std::string local_address;      // numeric IPv4 to leave from; "" or "0.0.0.0": any
  std::optional<ChapCredentials> chap;  // what the initiator proves to the target
  // What the target must prove (mutual CHAP; needs `chap`). An empty name accepts the name the
  // target gives: the secret is what proves it.
  std::optional<ChapCredentials> mutual_chap;
  Isid isid;
  uint32_t login_timeout_ms = 15000;  // for the TCP connection and the login together
};

}  // namespace initiator
