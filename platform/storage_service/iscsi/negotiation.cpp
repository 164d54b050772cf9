/*
 * Answers the operational text keys an initiator offers, one at a time, and records what both
 * sides end up with. Two tables describe the numeric and boolean keys, and one routine applies
 * their rules; digests, marker intervals and a few fixed answers are handled apart from them. A
 * refused or irrelevant key still gets an answer but leaves the stored parameters as they were.
 * Limits between two keys are applied only when the settled parameters are read, since the keys
 * may come in either order.
 */
#include "platform/storage_service/iscsi/negotiation.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace storage_service::iscsi {
namespace {

constexpr std::string_view kReject = "Reject";
constexpr std::string_view kIrrelevant = "Irrelevant";
constexpr std::string_view kNotUnderstood = "NotUnderstood";

// Accepts decimal, or hexadecimal after 0x or 0X, and only if the whole text is a number. "0x200"
// gives 512; "512k", "-1" and the empty text give nullopt. A bare "0x" is too short for the prefix
// test, so it is read as decimal and fails at the x.
std::optional<uint32_t> ParseNumber(std::string_view text) {
  // Wider than the result, so that 4294967296 is parsed in full and then refused by the range
  // check instead of wrapping to 0.
  uint64_t value = 0;
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
      value > 0xffffffffu) {
    return std::nullopt;
  }
  return uint32_t(value);
}

std::optional<bool> ParseBoolean(std::string_view text) {
  if (text == "Yes") return true;
  if (text == "No") return false;
  return std::nullopt;
}

// How a numeric key's answer follows from the offer and the target's own value.
enum class NumericRule { kMinimum, kMaximum, kDeclarative };

// One row per numeric key. Both bounds are inclusive and apply to the initiator's offer, not to
// the target's own value. The member pointer says where the result is stored, so one loop serves
// all rows.
struct NumericKey {
  std::string_view name;
  uint32_t lowest, highest;
  NumericRule rule;
  bool normal_only;
  uint32_t SessionParameters::*value;
  uint32_t (*target_value)(const TargetLimits&);  // the target's side of the rule
};

constexpr uint32_t kMaxSegment = 16777215;

// Level 0 only, one connection per session, and nothing kept for connection recovery.
const NumericKey kNumericKeys[] = {
    {"MaxRecvDataSegmentLength", 512, kMaxSegment, NumericRule::kDeclarative, false,
     &SessionParameters::initiator_max_recv_data_segment_length,
     [](const TargetLimits& l) { return l.max_recv_data_segment_length; }},
    {"MaxBurstLength", 512, kMaxSegment, NumericRule::kMinimum, true,
     &SessionParameters::max_burst_length,
     [](const TargetLimits& l) { return l.max_burst_length; }},
    // The target's first burst never goes beyond its largest burst, so neither does the answer.
    {"FirstBurstLength", 512, kMaxSegment, NumericRule::kMinimum, true,
     &SessionParameters::first_burst_length,
     [](const TargetLimits& l) { return std::min(l.first_burst_length, l.max_burst_length); }},
    {"MaxOutstandingR2T", 1, 65535, NumericRule::kMinimum, true,
     &SessionParameters::max_outstanding_r2t,
     [](const TargetLimits& l) { return l.max_outstanding_r2t; }},
    {"DefaultTime2Wait", 0, 3600, NumericRule::kMaximum, false,
     &SessionParameters::default_time2wait, [](const TargetLimits&) { return 0u; }},
    {"DefaultTime2Retain", 0, 3600, NumericRule::kMinimum, false,
     &SessionParameters::default_time2retain, [](const TargetLimits&) { return 0u; }},
    {"ErrorRecoveryLevel", 0, 2, NumericRule::kMinimum, false,
     &SessionParameters::error_recovery_level, [](const TargetLimits&) { return 0u; }},
    {"MaxConnections", 1, 65535, NumericRule::kMinimum, true,
     &SessionParameters::max_connections, [](const TargetLimits&) { return 1u; }},
};

// Boolean keys: kOr answers Yes when either side says Yes, kAnd only when both do.
enum class BooleanRule { kOr, kAnd };

struct BooleanKey {
  std::string_view name;
  BooleanRule rule;
  bool target_value;
  bool normal_only;
  bool SessionParameters::*value;  // null: a key with a fixed answer
};

// With a fixed target value, the rule decides who has the say: kOr with false and kAnd with true
// follow the initiator, kOr with true always gives Yes, and kAnd with false always gives No.
const BooleanKey kBooleanKeys[] = {
    {"InitialR2T", BooleanRule::kOr, false, true, &SessionParameters::initial_r2t},
    {"ImmediateData", BooleanRule::kAnd, true, true, &SessionParameters::immediate_data},
    {"DataPDUInOrder", BooleanRule::kOr, true, true, &SessionParameters::data_pdu_in_order},
    {"DataSequenceInOrder", BooleanRule::kOr, true, true,
     &SessionParameters::data_sequence_in_order},
    {"IFMarker", BooleanRule::kAnd, false, false, nullptr},
    {"OFMarker", BooleanRule::kAnd, false, false, nullptr},
};

// Picks the first of the offered digests that the target supports.
std::optional<bool> NegotiateDigest(std::string_view offered) {
  // The initiator's order decides: "None,CRC32C" gives false although CRC32C is supported too.
  // Unknown names are skipped, and a list without a known one ends in nullopt.
  while (true) {
    size_t comma = offered.find(',');
    std::string_view choice = offered.substr(0, comma);
    if (choice == "CRC32C") return true;
    if (choice == "None") return false;
    if (comma == std::string_view::npos) return std::nullopt;
    offered.remove_prefix(comma + 1);
  }
}

}  // namespace

OperationalNegotiator::OperationalNegotiator(const TargetLimits& limits, SessionType type)
    : limits_(limits), type_(type) {
  parameters_.target_max_recv_data_segment_length = limits.max_recv_data_segment_length;
}

// Returns true once the key is dealt with, even if the answer is Reject, and false only for a key
// it doesn't know.
bool OperationalNegotiator::Negotiate(const TextKey& key, TextWriter* answer) {
  const bool discovery = type_ == SessionType::kDiscovery;
  if (key.name == "HeaderDigest" || key.name == "DataDigest") {
    std::optional<bool> crc = NegotiateDigest(key.value);
    if (!crc) {
      answer->Add(key.name, kReject);
    } else {
      (key.name == "HeaderDigest" ? parameters_.header_digest : parameters_.data_digest) = *crc;
      answer->Add(key.name, *crc ? "CRC32C" : "None");
    }
    return true;
  }
  for (const NumericKey& numeric : kNumericKeys) {
    if (key.name != numeric.name) continue;
    // Tested before the value is parsed, so in a discovery session even a malformed value gets
    // Irrelevant rather than Reject.
    if (numeric.normal_only && discovery) {
      answer->Add(key.name, kIrrelevant);
      return true;
    }
    std::optional<uint32_t> offered = ParseNumber(key.value);
    if (!offered || *offered < numeric.lowest || *offered > numeric.highest) {
      answer->Add(key.name, kReject);
      return true;
    }
    uint32_t own = numeric.target_value(limits_);
    switch (numeric.rule) {
      case NumericRule::kDeclarative:
        parameters_.*numeric.value = *offered;
        // Each side declares its own limit here, so the answer carries the target's number.
        // Returning at once skips the shared answer below, which would echo the initiator's.
        DeclareOnce(answer);
        return true;
      case NumericRule::kMinimum:
        parameters_.*numeric.value = std::min(*offered, own);
        break;
      case NumericRule::kMaximum:
        parameters_.*numeric.value = std::max(*offered, own);
        break;
    }
    answer->Add(key.name, std::to_string(parameters_.*numeric.value));
    return true;
  }
  for (const BooleanKey& boolean : kBooleanKeys) {
    if (key.name != boolean.name) continue;
    if (boolean.normal_only && discovery) {
      answer->Add(key.name, kIrrelevant);
      return true;
    }
    std::optional<bool> offered = ParseBoolean(key.value);
    if (!offered) {
      answer->Add(key.name, kReject);
      return true;
    }
    bool result = boolean.rule == BooleanRule::kOr ? (*offered || boolean.target_value)
                                                   : (*offered && boolean.target_value);
    // The marker keys have no field to store into; their answer is all that is needed.
    if (boolean.value) parameters_.*boolean.value = result;
    answer->Add(key.name, result ? "Yes" : "No");
    return true;
  }
  if (key.name == "IFMarkInt" || key.name == "OFMarkInt") {
    answer->Add(key.name, kIrrelevant);  // markers are never on
    return true;
  }
  if (key.name == "TaskReporting") {
    answer->Add(key.name, "RFC3720");
    return true;
  }
  if (key.name.starts_with("X-") || key.name.starts_with("X#") ||
      key.name == "iSCSIProtocolLevel") {
    answer->Add(key.name, kNotUnderstood);
    return true;
  }
  // Nothing has been added to the answer here, so the caller has to deal with the key.
  return false;
}

// The flag keeps the target's declaration to a single one, however often this is called.
void OperationalNegotiator::DeclareOnce(TextWriter* answer) {
  if (declared_) return;
  declared_ = true;
  answer->Add("MaxRecvDataSegmentLength",
              std::to_string(limits_.max_recv_data_segment_length));
}

SessionParameters OperationalNegotiator::parameters() const {
  SessionParameters result = parameters_;
  // Neither burst key looks at the other while being negotiated. If MaxBurstLength settles at
  // 16384 and FirstBurstLength at 65536, the caller sees 16384 for both. Only the returned copy is
  // lowered, so reading early doesn't disturb later keys.
  result.first_burst_length = std::min(result.first_burst_length, result.max_burst_length);
  return result;
}

}  // namespace storage_service::iscsi
