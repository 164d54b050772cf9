#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/wizards/controls/devices_list_ex_rows.h"
#include "console/wizards/controls/wizard_control_refresh_combo.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/ziz_text.h"

struct OperationRemoteHostParameters;
namespace ui {
class Button;
}

// The control of "devicesListEx": a drop-down list of the devices of one server that are free
// to attach (state 0, no target, no parent) and of the kinds its filters name, each as "name:
// size", then always the entry that creates a new device; beside it a refresh button and,
// unless hidden, a create button. Creating runs the add-device wizard on the list's server and
// selects the new device. The server is the wizard's own, or the one whose address and login
// the "host" child names in context parameters: its devices are listed over a temporary login,
// and a creation logs in for the time of the wizard when the console has no working connection
// to it. Only the names of the parameters that carry passwords and secrets are held. When the
// context reads the value, a chosen device's name and size in bytes go into the parameters of
// the first "ReturnValue" pair. User-interface thread.
class WizardControlDevicesListEx : public WizardPageControl {
 public:
  static constexpr uint16_t kComboBaseId = 4060;
  static constexpr int kLastComboId = 4079;

  // One entry of "listItems".
  struct ListItemDescriptor {
    std::string value;
    std::string caption;
    std::string text;
    bool localizable = true;
    bool fromContext = false;
  };
  using ListItems = std::vector<SharedPtr<ListItemDescriptor>>;

  WizardControlDevicesListEx();
  ~WizardControlDevicesListEx() override;
  WizardControlDevicesListEx& operator=(const WizardControlDevicesListEx&) = delete;

  // The base reading, then listItems, createButton, host, filters and ReturnValues.
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlDevicesListEx(*this); }
  void Localize(const ILanguageDataProvider* provider) override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  // Going forward: the list of the wizard's server (CurrentHostName, CurrentHostIP,
  // CurrentHostPort); an empty one is logged and leaves the list as it is.
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void SetEnabled(bool enable, const std::string& item = std::string()) override;
  void SetValue(const std::string& text) override;
  bool SetActual(bool actual) override;
  bool IsValueChanged() const override { return true; }
  // A choice of the create entry creates a device first and selects it.
  bool CheckChange(int code) override;
  bool HandleCommand(int code, int windowId) override;
  void LoadFromContext() override {}
  ZIZType* GetValueObject() override;
  void GetDisplayText(std::string& text) const override;
  void StoreWindowValue() override;
  void ShowValue() override;

  // Lists the free devices of `server` (or of the remote host when the description names one).
  void FillList(const HostID& server);
  // Selects the last entry whose device is named `name` (case counts).
  void SelectDevice(const std::string& name);
  // Runs the add-device wizard on the list's server; true with the new device's name.
  bool CreateDevice(std::string& name);

  const std::vector<DevicesListExRow>& GetRows() const { return rows_; }
  const RefreshComboWindows& GetWindows() const { return windows_; }
  ui::Button* GetCreateButton() const { return createButton_; }
  const ListItems& GetListItems() const { return *listItems_; }
  const std::map<std::string, std::string>& GetFilters() const { return filters_; }
  const std::map<std::string, std::string>& GetReturnValues() const { return returnValues_; }
  const OperationRemoteHostParameters* GetRemoteHost() const { return remoteHost_.Get(); }
  const std::string& GetCreateButtonText() const { return createText_; }
  // The create entry's text in the console's language.
  static std::string CreateEntryText();

 protected:
  WizardControlDevicesListEx(const WizardControlDevicesListEx& other);

 private:
  void PlaceCreateButton(ControlRenderContext& context);
  // The selected device's row; null for the create entry or none.
  const DevicesListExRow* SelectedRow() const;
  std::string ListText() const;

  HostID host_;
  ZIZText value_;
  SharedPtr<ListItems> listItems_;
  WizardPageControlCaption createCaption_;
  WizardPageControlPosition createPosition_;
  bool createShown_ = true;
  std::string createText_;
  SharedPtr<OperationRemoteHostParameters> remoteHost_;
  std::map<std::string, std::string> filters_;
  std::map<std::string, std::string> returnValues_;
  std::vector<DevicesListExRow> rows_;
  RefreshComboWindows windows_;
  ui::Button* createButton_ = nullptr;
  int createButtonId_ = 0;
};
