// Operational parameter negotiation of a login: the initiator offers keys, the target answers
// each one by the key's rule, and the outcome holds for the session's connection.
// One negotiator per login, used by that login's thread only.
#pragma once

#include <cstdint>

#include "platform/storage_service/iscsi/text_keys.h"

namespace storage_service::iscsi {

enum class SessionType : uint8_t { kNormal, kDiscovery };

// What the target allows; the negotiated values never exceed these.
struct TargetLimits {
  uint32_t max_recv_data_segment_length = 262144;  // declared by the target
  uint32_t max_burst_length = 1048576;
  uint32_t first_burst_length = 262144;
  uint32_t max_outstanding_r2t = 1;
};

// Negotiated values; each starts at the protocol's default, which holds for keys not offered.
struct SessionParameters {
  bool header_digest = false;  // CRC32C when true
  bool data_digest = false;
  uint32_t target_max_recv_data_segment_length = 8192;     // what the target accepts
  uint32_t initiator_max_recv_data_segment_length = 8192;  // what the target may send
  uint32_t max_burst_length = 262144;
  uint32_t first_burst_length = 65536;
  bool initial_r2t = true;
  bool immediate_data = true;
  uint32_t max_outstanding_r2t = 1;
  bool data_pdu_in_order = true;
  bool data_sequence_in_order = true;
  uint32_t default_time2wait = 2;
  uint32_t default_time2retain = 20;
  uint32_t error_recovery_level = 0;
  uint32_t max_connections = 1;
};

class OperationalNegotiator {
 public:
  OperationalNegotiator(const TargetLimits& limits, SessionType type);
  OperationalNegotiator(const OperationalNegotiator&) = delete;
  OperationalNegotiator& operator=(const OperationalNegotiator&) = delete;

  // Answers one offered key into answer: the negotiated value, "Reject" for a value outside
  // the key's range, "Irrelevant" for a key that does not apply to the session type, or
  // "NotUnderstood" for a key the target does not know. Returns false when the key is not an
  // operational key at all (the login handles it).
  bool Negotiate(const TextKey& key, TextWriter* answer);

  // Adds the target's declarations (its MaxRecvDataSegmentLength) once, if not sent yet.
  void DeclareOnce(TextWriter* answer);

  // Final values; FirstBurstLength never exceeds MaxBurstLength.
  SessionParameters parameters() const;

 private:
  TargetLimits limits_;
  SessionType type_;
  SessionParameters parameters_;
  bool declared_ = false;
};

}  // namespace storage_service::iscsi
