#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/controller/operations/wizard_execution_context.h"
#include "console/model/device.h"
#include "console/model/lumivane_product_info.h"
#include "foundation/memory/shared_ptr.h"

// The settings a coded wizard is started with: the dialog its described pages are made from
// (the storage-pool, backup, restore, install-package and hypervisor wizards copy it into their
// execution context before their plug-in builds the pages; a starter that wants the larger page
// dialog sets another id), and for the add-device family the form to run, the pages to show or
// leave out, the starting parameters, device and devices, and the catalogue product of the
// server with the defaults it gives. A plain record: whoever holds it may change it; one thread
// at a time.
struct WizardAddDeviceSettings {
  // A device the wizard starts with: a device identifier of the server, its name and the
  // creation step that handles it.
  struct StartingDevice {
    std::string deviceId;
    std::string name;
    std::string step;
  };

  // Without a product the device-group page shows and the welcome page does not.
  WizardAddDeviceSettings() = default;
  // The product decides whether the welcome page and the device-group page (its devices grouped
  // by physical type) show.
  explicit WizardAddDeviceSettings(const SharedPtr<LumivaneProductInfo>& productOfServer)
      : product(productOfServer) {
    ApplyProductDefaults();
  }
  void ApplyProductDefaults() {
    if (product.Get() == nullptr) return;
    showWelcomePage = product->IsWelcomePageDisplayed();
    showDeviceGroupPage = product->GetDeviceGroupingMethod() == LumivaneProductInfo::kGroupingByPhysicalType;
  }

  void SetWizardName(const std::string& name) { wizardName = name; }
  // Sets a starting parameter, replacing one of the same name.
  void SetParameter(const std::string& name, const std::string& value) {
    for (auto& [known, current] : parameters) {
      if (known == name) {
        current = value;
        return;
      }
    }
    parameters.emplace_back(name, value);
  }
  // The starting parameter's value; empty when it is not set.
  std::string GetParameter(const std::string& name) const {
    for (const auto& [known, value] : parameters) {
      if (known == name) return value;
    }
    return {};
  }
  // Leaves the wizard's page of that name out.
  void AddHiddenPage(const std::string& page) { hiddenPages.push_back(page); }
  void AddDevice(const std::string& deviceId, const std::string& name, const std::string& step) {
    devices.push_back({deviceId, name, step});
  }

  int32_t dialogTemplateId = IWizardExecutionContext::kDefaultPageTemplateId;
  SharedPtr<LumivaneProductInfo> product;
  std::string wizardName;  // empty: the wizard's own first form
  std::vector<std::pair<std::string, std::string>> parameters;
  std::vector<StartingDevice> devices;
  std::vector<std::string> hiddenPages;
  // Not empty: the wizard's title in place of the console's "Add Device Wizard".
  std::string title;
  // The device the wizard's context starts with; its parameters become the context's.
  SharedPtr<Device> contextDevice;
  bool showWelcomePage = false;
  bool showDeviceGroupPage = true;
  // Creation rules of one system group gather under one item of that group.
  bool useSystemGroups = true;
  // The plug-ins offer only the creation rules that name a wizard.
  bool wizardRulesOnly = true;
  bool showTargetNamePage = true;
  bool showDevicePages = true;
  bool showSelectTargetPage = true;
  // The page a coded sheet opens on; -1 (or any index it does not have): its first.
  int startPage = -1;
};
