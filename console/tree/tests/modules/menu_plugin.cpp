// A console plug-in module for the device item's tests: it declares the device type
// "MenuDevice" and gives its devices a plain, a disabled, an invisible and a sub-menu entry; it
// runs the plain entry's command and reports the last command it ran as its device value.
#include "console/plugins/loader/device_registration.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/menus/context_menu_registrator.h"
#include "foundation/delegates/plugin_info.h"
#include "platform/ui/images/image.h"

namespace {

// A module id that the catalogue's products admit, so that their servers keep the devices.
constexpr int kModuleId = 11123;
constexpr int kPlainCommand = 40001;
constexpr int kDisabledCommand = 40002;
constexpr int kInvisibleCommand = 40003;
constexpr int kParentCommand = 40004;
constexpr int kSubCommand = 40005;

class MenuPlugin : public IPlugin {
 public:
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* info) override {
    const int32_t id = kModuleId;
    info->Register("menus", "1.0", &id, "MenuPlugin", "menu entries for the tree's tests");
    return 0;
  }
  int RegisterDeviceTypes(IDeviceInfoRegistrator* registrator) override {
    registrator->RegisterDevice("MenuDevice", 0, "MenuDevice", "11123", {}, "Menu device", false);
    return 0;
  }
  int BuildContextMenu(const IDevice* device, IContextMenuRegistrator* registrator) override {
    if (device == nullptr || registrator == nullptr) return 0;
    const ui::Image none;
    registrator->AddItem("Plain", kPlainCommand, none, true, true);
    registrator->AddItem("Disabled", kDisabledCommand, none, false, true);
    registrator->AddItem("Invisible", kInvisibleCommand, none, true, false);
    if (IContextMenuRegistrator* sub = registrator->AddItem("More", kParentCommand, none, true, true)) {
      sub->AddItem("Sub", kSubCommand, none, true, true);
    }
    return 0;
  }
  void SetLanguage(const std::string&) override {}
  int QueryDeviceValue(int& value) override {
    value = lastCommand_;
    return 0;
  }
  int OnMenuCommand(const HostID&, IDevice*, int command, bool& handled) override {
    handled = command == kPlainCommand;
    if (handled) lastCommand_ = command;
    return 0;
  }

 private:
  int lastCommand_ = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int LoadPlugin(IPlugin** plugin) {
  *plugin = new MenuPlugin();
  return 0;
}
