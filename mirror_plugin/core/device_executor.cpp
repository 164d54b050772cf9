// The mirrored device as the copy offload's command executor: not supported until the command
// handlers come, and said so, never a success.
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

void NotYet(const char* method) {
  LogAlways("%s: the copy offload's command executor is not supported yet.", method);
}

}  // namespace

bool CHADevice::execScsiCommand(ssc::LUMIVANE_SCSI_COMMAND*) {
  NotYet("CHADevice::execScsiCommand");
  return false;
}
bool CHADevice::onSscCompleted(ssc::LUMIVANE_SCSI_COMMAND*) {
  NotYet("CHADevice::onSscCompleted");
  return false;
}
LunObject CHADevice::openDeviceLun(const uint8_t*) {
  NotYet("CHADevice::openDeviceLun");
  return nullptr;
}
bool CHADevice::execScsiCommandEx(LunObject, ssc::LUMIVANE_SCSI_COMMAND*) {
  NotYet("CHADevice::execScsiCommandEx");
  return false;
}
void CHADevice::closeDeviceLun(LunObject) { NotYet("CHADevice::closeDeviceLun"); }
bool CHADevice::getDeviceCSCDDescriptor(uint8_t, uint8_t*) {
  NotYet("CHADevice::getDeviceCSCDDescriptor");
  return false;
}

}  // namespace duplane
