/*
 * Copies a session's two names into a Nexus, a null name becoming an empty string.
 */
#include "platform/image_device/scsi/nexus.h"

namespace image_device {

Nexus NexusOf(const ssc::SessionInfo& session) {
  return {session.initiatorNameIsid != nullptr ? session.initiatorNameIsid : "",
          session.TargetName != nullptr ? session.TargetName : ""};
}

}  // namespace image_device
