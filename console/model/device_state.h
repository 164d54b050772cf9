#pragma once

#include <string>

#include "platform/ui/images/image.h"

class Device;

// How a device is drawn when its state decides it: a kind (0 none; 9 warning, 4 error, 5 not
// attached, or a kind that a plug-in declares), the small and large icons and a description.
struct DeviceStateOverride {
  int kind = 0;
  ui::Image smallIcon;
  ui::Image largeIcon;
  std::string text;
};

// The plug-ins' declared device states: the owner of the plug-ins (above the model) answers,
// for the plug-in of `moduleId`, which of its states `device` is in. Answers false when no
// plug-in has that id; kind 0 in `state` when none of its states matches.
class IDeviceStateEvaluator {
 public:
  virtual ~IDeviceStateEvaluator() = default;
  virtual bool EvaluateDeviceState(unsigned moduleId, const std::string& deviceType,
                                   const Device& device, DeviceStateOverride* state) const = 0;
};

// Installs (null removes) the evaluator that Device::UpdateState asks; it must outlive its
// installation. Without one, a device in none of the fixed states has no override. Installed
// and removed on the UI thread.
void SetDeviceStateEvaluator(const IDeviceStateEvaluator* evaluator);
const IDeviceStateEvaluator* GetDeviceStateEvaluator();
