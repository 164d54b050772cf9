// A console plug-in module for the loader's tests. With TEST_PLUGIN_FACTORY it exports
// LoadPlugin, whose plug-in declares two device types (one without a name) and views for one of
// them (named in other letter case) and for an undeclared type, and stops the notification
// with event code 2. Every build exports TestPluginsAlive, the count of its live plug-ins.
#include <atomic>

#include "console/plugins/loader/device_registration.h"
#include "console/plugins/loader/plugin.h"
#include "foundation/delegates/plugin_info.h"

namespace {

std::atomic<int> alive{0};

#ifdef TEST_PLUGIN_FACTORY
class StopOnTwo : public IConsoleNotificationsController {
 public:
  void Notify(int eventCode, ConsoleNotificationContext*, void*,
              ConsoleNotificationResult* result) override {
    ++seen;
    if (eventCode == 2) result->SetGoOn(false);
  }
  int seen = 0;
};

class TestPlugin : public IPlugin {
 public:
  TestPlugin() { ++alive; }
  ~TestPlugin() override { --alive; }
  int Initialize(IConsole* console) override {
    console_ = console;
    return 0;
  }
  void Uninitialize() override { console_ = nullptr; }
  int GetInfo(IPluginInfoRegistrator* info) override {
    const int32_t id = TEST_PLUGIN_UID;
    info->Register("test", "1.0", &id, TEST_PLUGIN_NAME, "a plug-in of the tests");
    return 0;
  }
  int RegisterDeviceTypes(IDeviceInfoRegistrator* registrator) override {
    registrator->RegisterDevice(TEST_PLUGIN_NAME "Device", 0, TEST_PLUGIN_NAME "Device", "7", {},
                                TEST_PLUGIN_NAME " device", false);
    registrator->RegisterDevice("", 10, "", "0", {}, "", false);
#ifdef TEST_PLUGIN_REFUSES_TYPES
    return 1;
#else
    return 0;
#endif
  }
  int RegisterDeviceViews(IDeviceViewSpecificationsRegistrator* registrator) override {
    std::string upper = TEST_PLUGIN_NAME "DEVICE";
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    registrator->RegisterView(upper)->RegisterContainer("List", 0)->RegisterProperty(
        "DeviceName", "IDS_NAME", false, true);
    registrator->RegisterView("Undeclared");
    return 0;
  }
  void SetLanguage(const std::string& language) override { language_ = language; }
  IConsoleNotificationsController* GetNotificationsController() override { return &notifications_; }

 private:
  IConsole* console_ = nullptr;
  std::string language_;
  StopOnTwo notifications_;
};
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) int TestPluginsAlive() { return alive.load(); }

#ifdef TEST_PLUGIN_FACTORY
extern "C" __attribute__((visibility("default"))) int LoadPlugin(IPlugin** plugin) {
  *plugin = new TestPlugin();
  return 0;
}
#endif
