// What the mirrored-device plug-in answers from the console's built-in extension instead of its
// description.
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/mirror/partner_status.h"
#include "console/plugins/mirror/permission_warnings.h"

int GenericPlugin::GetFunctionValue(const IParameters* device, const std::string& function, std::string& text) {
  if (uid_ == kMirroredDevicePluginId && device != nullptr) {
    text = GenericPluginExtensions::HA::GetFunctionValue(*device, function);
  }
  return 0;
}

int GenericPlugin::EvaluateStateFunction(const IParameters* device, const std::string& function,
                                         const std::string&, const std::string&, bool& holds) {
  holds = uid_ == kMirroredDevicePluginId && device != nullptr &&
          GenericPluginExtensions::HA::EvaluateStateFunction(*device, function);
  return 0;
}

IConsoleNotificationsController* GenericPlugin::GetNotificationsController() {
  if (uid_ != kMirroredDevicePluginId) return nullptr;
  if (mirrorNotifications_ == nullptr) {
    mirrorNotifications_ = std::make_unique<GenericPluginExtensions::HA::PermissionNotifications>(*this);
  }
  return mirrorNotifications_.get();
}
