// The device wizards answered by script, and a console plug-in that creates devices as far as
// the add-device check looks at it, for the tests of the controller's device wizards and of the
// commands that start them. Header-only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/controller/device_wizards.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/device.h"
#include "console/plugins/loader/plugin.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/window/messages.h"

namespace device_wizards_testing {

// How one scripted wizard run ends: the button, the context's parameters and device, the
// attach wizard's result, and what the run does on the server first (as the real pages do).
struct WizardRun {
  int button = ui::id::kOk;
  std::map<std::string, std::string> parameters;
  SharedPtr<Device> device;
  std::string result;
  std::function<void()> onServer;
};

// The device wizards with scripted runs, recording which wizard was made with which settings.
class ScriptedDeviceWizards : public IDeviceWizards {
 public:
  std::deque<WizardRun> runs;
  std::deque<std::pair<int, std::string>> mountRuns;  // button, chosen devices
  std::vector<std::string> made;
  std::vector<SharedPtr<WizardAddDeviceSettings>> settingsGiven;

  std::unique_ptr<IDeviceWizard> MakeAddDevice(const HostID&, const SharedPtr<WizardAddDeviceSettings>& s) override {
    return Next("AddDevice", s);
  }
  std::unique_ptr<IDeviceWizard> MakeFastAddDevice(const HostID&, const SharedPtr<WizardAddDeviceSettings>& s) override {
    return Next("FastAddDevice", s);
  }
  std::unique_ptr<IDeviceWizard> MakeAddEmptyTarget(const HostID&, const SharedPtr<WizardAddDeviceSettings>& s) override {
    return Next("AddEmptyTarget", s);
  }
  std::unique_ptr<IDeviceWizard> MakeAddControlDevice(const HostID&, const SharedPtr<WizardAddDeviceSettings>& s) override {
    return Next("AddControlDevice", s);
  }
  std::unique_ptr<IDeviceWizard> MakeAttachDevice(const HostID&, const SharedPtr<Device>&,
                                                  const SharedPtr<WizardAddDeviceSettings>& s) override {
    return Next("AttachDevice", s);
  }
  std::unique_ptr<IMountDevicesDialog> MakeMountDevices(const HostID&, const SharedPtr<Target>&) override {
    made.push_back("MountDevices");
    auto run = mountRuns.empty() ? std::make_pair(int(ui::id::kCancel), std::string()) : mountRuns.front();
    if (!mountRuns.empty()) mountRuns.pop_front();
    return std::make_unique<Mount>(run);
  }

 private:
  class Wizard : public IDeviceWizard {
   public:
    explicit Wizard(WizardRun run) : run_(std::move(run)) {}
    int DoModal() override {
      if (run_.onServer) run_.onServer();
      return run_.button;
    }
    std::string GetParameterValue(const std::string& name) const override {
      const auto found = run_.parameters.find(name);
      return found == run_.parameters.end() ? std::string() : found->second;
    }
    SharedPtr<Device> GetDevice() const override { return run_.device; }
    std::string GetResultText() const override { return run_.result; }

   private:
    WizardRun run_;
  };
  class Mount : public IMountDevicesDialog {
   public:
    explicit Mount(std::pair<int, std::string> run) : run_(std::move(run)) {}
    int DoModal() override { return run_.first; }
    std::string GetSelectedDevicesText() const override { return run_.second; }

   private:
    std::pair<int, std::string> run_;
  };
  std::unique_ptr<IDeviceWizard> Next(const char* kind, const SharedPtr<WizardAddDeviceSettings>& settings) {
    made.push_back(kind);
    settingsGiven.push_back(settings);
    WizardRun run;
    run.button = ui::id::kCancel;
    if (!runs.empty()) {
      run = runs.front();
      runs.pop_front();
    }
    return std::make_unique<Wizard>(run);
  }
};

// A console plug-in that creates devices, as far as the add-device check looks at it.
class DevicePlugin : public IPlugin {
 public:
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* info) override {
    const int32_t id = 11115;
    info->Register("images", "1.0", &id, "images", "image files");
    return 0;
  }
  void SetLanguage(const std::string&) override {}
};

}  // namespace device_wizards_testing
