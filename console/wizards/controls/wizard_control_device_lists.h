#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/plugins/expressions/expression.h"
#include "console/wizards/controls/physical_devices_filter.h"
#include "console/wizards/controls/wizard_control_list.h"
#include "console/wizards/controls/wizard_list_device_icons.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/drive_kind.h"

namespace ui {
class Edit;
}

// The lists of wizard pages from which the user picks a device: a server's optical drives, the
// console machine's drives and a server's physical devices. Each fills itself once the page is
// entered; the user-interface thread sends their commands.

// "opticalDevicesList": the optical drives of the current server ("GetDVDDevices" of the
// optical module), the reply's last drive on top; the value is the chosen drive's name and ":".
class WizardControlOpticalDevicesList : public WizardControlList {
 public:
  WizardControlOpticalDevicesList() = default;
  static const char* GetElementName() { return "opticalDevicesList"; }
  WizardPageControl* Clone() const override { return new WizardControlOpticalDevicesList(*this); }
  bool Save(const xml::XmlElement&) const override { return true; }
  bool HandleEvent(int) override { return false; }
  void SetValue(const std::string&) override {}
  void LoadFromContext() override {}
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void StoreWindowValue() override;
  void InitColumns(ui::ListView& list) override;
  void LoadItems(const HostID& server);

 protected:
  WizardControlOpticalDevicesList(const WizardControlOpticalDevicesList& other) : WizardControlList(other) {}

 private:
  WizardListDeviceIcons icons_;
};

// A list under which the user may type an entry the list does not hold: the value is the
// chosen row's text of column `fromColumn`, or, with no row chosen, the edit box's text. Choosing
// a row copies its text of `EditColumn` into the edit box; leaving the edit box clears the
// list's selection mark so that the typed text becomes the value.
class WizardControlManualEntryList : public WizardControlList {
 public:
  WizardControlManualEntryList() = default;
  bool FireEvent(int code) override;
  bool HandleCommand(int code, int windowId) override;
  ZIZType* GetValueObject() override { return &value_; }
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  void StoreWindowValue() override;
  ui::Edit* GetManualEdit() const { return manualEdit_; }

 protected:
  WizardControlManualEntryList(const WizardControlManualEntryList& other);
  // Places the edit box below the list when `allowed`.
  void PlaceManualEntry(ControlRenderContext& context, bool allowed);
  virtual int EditColumn() const = 0;
  ZIZText& OwnValue() { return value_; }
  std::string OwnValueText() const { return value_.GetText(); }

 private:
  ZIZText value_;
  int manualEditId_ = 0;
  ui::Edit* manualEdit_ = nullptr;
};

// "drivesList": the fixed and network drives of the console's machine, C: to Z:, with their
// folder, total and free MB; optionally an edit box under the list for a path typed by hand.
class WizardControlDrivesList : public WizardControlManualEntryList {
 public:
  enum DrivesFilter : int { kNetworkDrives = 1, kFixedDrives = 2 };
  struct DriveInfo {
    std::string letter;
    std::string path;
    uint64_t freeMB = 0;
    uint64_t totalMB = 0;
  };

  WizardControlDrivesList() = default;
  static const char* GetElementName() { return "drivesList"; }
  // The filter text's bits: empty or "all" both kinds; else the ";"-parts "network" and
  // "non_network" (any case), others ignored, none of them both.
  static int ParseDrivesFilter(const std::string& text);
  // Whether a drive of that kind is listed under the filter's bits (no drive of another kind).
  static bool IsListed(int filter, os::DriveKind kind);

  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement&) const override { return true; }
  WizardPageControl* Clone() const override { return new WizardControlDrivesList(*this); }
  bool HandleEvent(int) override { return false; }
  bool PlaceOnPage(ControlRenderContext* context) override;
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void SetValue(const std::string&) override {}
  void LoadFromContext() override {}
  void InitColumns(ui::ListView& list) override;
  void LoadItems();

  int GetDrivesFilter() const { return drivesFilter_; }
  const std::vector<SharedPtr<DriveInfo>>& GetDrives() const { return drives_; }

 protected:
  WizardControlDrivesList(const WizardControlDrivesList& other);
  int EditColumn() const override { return GetFromColumn(); }

 private:
  int drivesFilter_ = 0;
  std::vector<SharedPtr<DriveInfo>> drives_;
  bool allowSpecifyNetworkDeviceManually_ = false;
};

// "devicesList": the physical devices of the current server ("GetAllDevices") that pass the
// description's filter, the reply's last one on top and chosen; optionally an edit box for a
// device typed by hand. Reloaded at every parameter change.
class WizardControlDevicesList : public WizardControlManualEntryList {
 public:
  WizardControlDevicesList() = default;
  static const char* GetElementName() { return "devicesList"; }

  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement&) const override { return true; }
  WizardPageControl* Clone() const override { return new WizardControlDevicesList(*this); }
  bool HandleEvent(int) override { return false; }
  bool PlaceOnPage(ControlRenderContext* context) override;
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void SetVisible(bool show) override;
  void SetValue(const std::string&) override {}
  // "allowAddressFilterMode" switches the address filter; every parameter reloads the rows.
  void Notify(const std::string& name, const std::string& value) override;
  void EvaluateValue(IWizardExecutionContext* context) override;
  void StoreWindowValue() override;
  void InitColumns(ui::ListView& list) override;
  void LoadItems(const HostID& server);

  const PhysicalDevicesFilter& GetFilter() const { return filter_; }

 protected:
  WizardControlDevicesList(const WizardControlDevicesList& other);
  int EditColumn() const override { return 0; }

 private:
  PhysicalDevicesFilter filter_;
  SharedPtr<Expression> addressExpression_;
  WizardListDeviceIcons icons_;
  bool allowSpecifyDeviceManually_ = false;
};

// The current server of a wizard: its parameters "CurrentHostName", "CurrentHostIP" and
// "CurrentHostPort".
HostID CurrentServerOf(IWizardExecutionContext& context);
