#pragma once

#include <map>
#include <memory>
#include <string>

#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/wizards/controls/wizard_control_list.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

namespace ui {
class Button;
class ImageManager;
}

// The control of "lvDevicesList": a server's devices that are not yet assigned (state 0, no
// target, no parent) of the kinds its `filters` name (each key an expression evaluated against
// the wizard, compared with the device's module id), with name, size and, in two hidden columns,
// the size in bytes and the image file; the chosen row's name, bytes and file go into the
// parameters its `ReturnValue` names. The server is the wizard's current one or, with a `host`
// element, the one the named parameters describe, listed over a login of its own. With
// `showAddButton` an "Add" button under the list creates a device on that server and lists it
// chosen. User-interface thread.
class WizardControlLumivaneDevicesList : public WizardControlList {
 public:
  static constexpr char kAddButtonText[] = "Add";

  WizardControlLumivaneDevicesList();
  ~WizardControlLumivaneDevicesList() override;
  static const char* GetElementName() { return "lvDevicesList"; }

  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement&) const override { return true; }
  WizardPageControl* Clone() const override { return new WizardControlLumivaneDevicesList(*this); }
  bool HandleEvent(int) override { return false; }
  bool PlaceOnPage(ControlRenderContext* context) override;
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void SetEnabled(bool enable, const std::string& item = std::string()) override;
  void SetValue(const std::string&) override {}
  // Code 1 from a window no control owns clears the choice; 4 from the Add button creates a
  // device.
  bool HandleCommand(int code, int windowId) override;
  ZIZType* GetValueObject() override;
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  void StoreWindowValue() override;
  void InitColumns(ui::ListView& list) override;
  void LoadItems(const HostID& server);
  // Whether a device of that module id is listed: some key of `filters` evaluates to it.
  bool MatchesFilter(const std::string& moduleId) const;

  const OperationRemoteHostParameters* GetHostParameters() const { return hostParameters_.Get(); }
  const std::map<std::string, std::string>& GetFilters() const { return filters_; }
  bool IsShowAddButton() const { return showAddButton_; }
  ui::Button* GetAddButton() const { return addButton_; }
  const std::string& GetDeviceFileParameter() const { return deviceFile_; }
  const std::string& GetDeviceNameParameter() const { return deviceName_; }
  const std::string& GetDeviceDiskSizeParameter() const { return deviceDiskSize_; }

 protected:
  WizardControlLumivaneDevicesList(const WizardControlLumivaneDevicesList& other);

 private:
  void ReturnRow(int row);
  void AddDevice();

  ZIZText value_;
  std::unique_ptr<ui::ImageManager> deviceIcons_;
  SharedPtr<OperationRemoteHostParameters> hostParameters_;
  std::map<std::string, std::string> filters_;
  bool showAddButton_ = false;
  int addButtonId_ = 0;
  ui::Button* addButton_ = nullptr;
  std::string deviceFile_;
  std::string deviceName_;
  std::string deviceDiskSize_;
  HostID server_;
};
