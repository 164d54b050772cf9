#pragma once

#include "console/model/device.h"
#include "console/model/target.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/text_compare.h"

// The mirrored device a target serves: its first device when that is of the "Duplane" type
// (ignoring case); empty for a target without devices, another first device, or no target.
inline SharedPtr<Device> MirroredDeviceOf(const SharedPtr<Target>& target) {
  if (target.Get() == nullptr || target->GetDevices()->empty()) return {};
  const SharedPtr<Device> first = target->GetDevices()->front();
  if (first.Get() == nullptr || !EqualsIgnoringCase(first->GetTypeSymName(), "Duplane")) return {};
  return first;
}
