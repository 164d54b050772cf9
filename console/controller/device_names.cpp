#include "console/controller/device_names.h"

#include "console/controller/console_front_controller.h"

std::string MakeUniqueDeviceName(const HostID& server, const std::string& baseName,
                                 unsigned channel) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return {};
  const unsigned highest = controller->GetMaxDeviceNameNumber(server, baseName, channel);
  return baseName + std::to_string(highest + 1);
}
