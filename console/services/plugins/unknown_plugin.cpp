/*
 * Supplies a plug-in that registers nothing but its own identity: initialisation and both
 * registration calls return 0 without using their argument, and there is no notifications
 * controller.
 */
#include "console/services/plugins/unknown_plugin.h"

#include "console/services/plugins/plugin.h"
#include "foundation/delegates/plugin_info.h"

namespace {

class UnknownPlugin : public IPlugin {
 public:
  int Initialize(ConsoleFrontController*) override { return 0; }
  void Uninitialize() override {}
  void GetPluginInfo(PluginInfo* info) override {
    // Register takes the id by address, so the unsigned constant is copied into a signed local
    // first; 99999 fits an int32_t.
    const int32_t id = static_cast<int32_t>(kUnknownPluginModuleId);
    info->Register("", "1.0", &id, "Unknown devices", "Devices that no other plug-in claims");
  }
  int RegisterDeviceInfos(DeviceInfoRegistrator*) override { return 0; }
  int RegisterDeviceViewSpecifications(DeviceViewSpecificationRegistrator*) override { return 0; }
  void SetLanguage(const std::string&) override {}
  IConsoleNotificationsController* GetNotificationsController() override { return nullptr; }
};

}  // namespace

IPlugin* CreateUnknownPlugin() { return new UnknownPlugin(); }
