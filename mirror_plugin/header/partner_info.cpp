/*
 * Checks a partner description against a chosen set of rules and turns the text name of a CHAP
 * mode into its number.
 */
#include "mirror_plugin/header/partner_info.h"

#include <strings.h>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kValid[] = "Lv_Partner_Info::Valid";

// `message` is used as the format string and must hold exactly one %s, which receives kValid.
bool Refuse(const char* message) {
  LogAlways(message, kValid);
  return false;
}

}  // namespace

bool Lv_Partner_Info::Valid(uint32_t checks) const {
  if ((checks & kCheckTargetName) != 0 && target_name.empty()) {
    return Refuse("%s: The name of the node should not be empty.");
  }
  // The type values are distinct bits but are compared whole, so a combination such as 3 is
  // refused.
  if ((checks & kCheckNodeType) != 0 && node_type != kSynchMirror && node_type != kAsyncReplica &&
      node_type != kHeartbeatNode && node_type != kWitnessNode) {
    return Refuse("%s: Unknown type of the node.");
  }
  if ((checks & kCheckPriority) != 0 && priority == kNotSet) {
    return Refuse("%s: Priority index must be set for the node.");
  }
  // Heartbeat and witness nodes may lack synchronization channels; the next check excuses replicas
  // and witnesses instead. Both look at the node type even when kCheckNodeType is not requested.
  if ((checks & kCheckSyncChannel) != 0 && node_type != kHeartbeatNode &&
      node_type != kWitnessNode && sync_channels.empty()) {
    return Refuse("%s: The node must have at least one synchronization channel.");
  }
  if ((checks & kCheckHeartbeatChannel) != 0 && node_type != kAsyncReplica &&
      node_type != kWitnessNode && heartbeat_channels.empty()) {
    return Refuse("%s: The node must have at least one heartbeat channel.");
  }
  if ((checks & kCheckReplicator) != 0 && node_type == kAsyncReplica && replicator == kNotSet) {
    return Refuse("%s: The asynchronous replica must have an active replicator.");
  }
  return true;
}

uint32_t ParseAuthChapType(const char* text, uint32_t* type) {
  static constexpr struct {
    const char* name;
    uint32_t value;
  } kTypes[] = {{"None", 0}, {"CHAP", 1}, {"MutualChap", 2}};
  for (const auto& known : kTypes) {
    // A null text matches no entry and so ends as an invalid parameter.
    if (text != nullptr && strcasecmp(text, known.name) == 0) {
      *type = known.value;
      return os::kErrorSuccess;
    }
  }
  return os::kErrorInvalidParameter;
}

}  // namespace duplane
