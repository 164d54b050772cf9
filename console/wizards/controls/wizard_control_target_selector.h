#pragma once

#include <string>
#include <vector>

#include "console/wizards/controls/wizard_control_refresh_combo.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_text.h"

// The control of "comboBoxTargets": a combo box of the iSCSI targets that the portal named by
// its "host" and "port" expressions offers, with a refresh button. The list is fetched through
// the wizard's own server, whose plug-in (the wizard's "ModuleID") asks that portal; the chosen
// or typed target name is the value. The list is fetched when it is first dropped down (an empty
// answer is not asked again until a reset or a refresh), by the refresh button and by a
// "DoRefresh" notice; "DoReset" empties it. A fetch waits behind a modal wait dialog.
// User-interface thread.
class WizardControlTargetSelector : public WizardPageControl {
 public:
  static constexpr uint16_t kComboBaseId = 3222;
  static constexpr int kLastComboId = 3231;
  // Events of the page: the list is dropped down, "DoRefresh", "DoReset".
  static constexpr int kDropDownEvent = 10;
  static constexpr int kRefreshListEvent = 11;
  static constexpr int kResetListEvent = 12;

  struct ListItemDescriptor {
    std::string targetName;
    std::string second;
    std::string third;
    int number = 0;
  };
  using Items = std::vector<SharedPtr<ListItemDescriptor>>;

  WizardControlTargetSelector();
  ~WizardControlTargetSelector() override;
  WizardControlTargetSelector& operator=(const WizardControlTargetSelector&) = delete;

  // The base reading, then "host", "port", "runCommand" and "commandStatusField".
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlTargetSelector(*this); }
  bool HandleEvent(int code) override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  void SetVisible(bool show) override;
  void SetEnabled(bool enable, const std::string& item = std::string()) override;
  bool IsValueChanged() const override;
  // The refresh button fetches; its answer lets the page raise OnButtonClicked.
  bool HandleCommand(int code, int windowId) override;
  void LoadFromContext() override;
  ZIZType* GetValueObject() override { return &value_; }
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  void StoreWindowValue() override;
  void ShowValue() override;

  // Asks the portal's targets; 1 when a message was shown or the list was filled, 0 without a
  // page or context or after a lost connection.
  int FetchTargets();
  // The editable box's text, or the chosen row's target name.
  std::string GetWindowValue() const;
  const Items& GetItems() const { return *items_; }
  const RefreshComboWindows& GetWindows() const { return windows_; }

 protected:
  WizardControlTargetSelector(const WizardControlTargetSelector& other);

 private:
  void ClearItems();
  void FillFromReply(const std::string& xmlText);
  bool IsDropDownList() const { return !GetDescriptor().editable; }

  RefreshComboWindows windows_;
  std::string host_;
  std::string port_;
  std::string commandName_ = "GetTargets";
  std::string resultKey_ = "Query";
  ZIZText value_;
  ZIZText defaultValue_;
  SharedPtr<Items> items_;
  bool fetchedOnce_ = false;
};
