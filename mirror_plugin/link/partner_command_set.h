// The rules above the framing of each partner control command that this node sends: which
// partner protocol versions cannot carry it (nothing is then sent), which command version goes
// to a partner of a given version, the channel types it travels through and in what order, and
// how a failed exchange becomes the sender's error code. Pure functions, any thread.
#pragma once

#include <cstdint>

namespace duplane {

// Protocol versions of partners that the rules tell apart; 0 is a version not learnt yet.
inline constexpr uint32_t kPartnerVersionUnknown = 0;

// The channel order of a command.
enum class PartnerChannelOrder {
  kSync,                   // synchronisation channels only
  kSyncThenHeartbeat,      // heartbeat when the first send was not delivered
  kSyncThenHeartbeatOnTransportError,  // heartbeat only after a transport error
  kHeartbeatThenSync,
  kHeartbeatThenSyncOnTransportError,
  kHeartbeatOrSync,        // one attempt, where a reachable channel is
};

// How a failure becomes the sender's code (transport error / bad status).
enum class PartnerFailurePattern {
  kA,  // 1627 / 1627
  kB,  // 1627 / 1359
  kC,  // the transport's code / 1287
  kD,  // 1627 / 21 for sense key NOT READY, else 4320
  kE,  // the transport's code / 1627
};

// Whether a partner of `partner_version` is refused command `code` (1630, nothing sent). A
// command without a version gate is never refused.
bool IsRefusedByPartnerVersion(uint8_t code, uint32_t partner_version);
// Whether `code` goes through the version gate at all.
bool HasVersionGate(uint8_t code);
// The command version that goes to a partner of `partner_version`.
uint16_t CommandVersionFor(uint8_t code, uint32_t partner_version);
PartnerChannelOrder ChannelOrderOf(uint8_t code);
// Whether a command sent synchronisation channels first and then heartbeat ones logs the second
// attempt (the senders that log their own lines say so themselves).
bool LogsResendThroughHeartbeat(uint8_t code);
PartnerFailurePattern FailurePatternOf(uint8_t code);

// The sender's result of an exchange by `pattern`: 0 when delivered (transport 0, status good);
// else the pattern's code. `sense` may be null (read as no sense).
uint32_t MapPartnerFailure(PartnerFailurePattern pattern, uint32_t transport, uint8_t status,
                           const uint8_t* sense);

}  // namespace duplane
