#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/wizards/controls/partners/host_parameters.h"
#include "console/wizards/controls/partners/partner_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_text.h"

class ControlHostsListRecord;
class HostID;
namespace ui {
class Button;
class ReportControl;
class ReportRecord;
}  // namespace ui

// The control of "hostsList": the partner hosts of a mirrored device a wizard is about to
// create. Its list shows the wizard's server (with "defaultLocalHost"), the hosts the device
// already has (named by wizard parameters) and the hosts the user adds, edits and removes with
// the host dialog. Asked for its value, it writes each row's host parameters into the wizard
// parameters its "HostItem" bindings name and the rows' positions into the "Priority"
// parameters, and its value is the number of rows once the user added a host (else empty).
// Partner secrets are written as secrets of the wizard (never shown in its trace or dump).
//
// Clones share the description (captions, bindings, priorities, existing hosts); the windows
// are the placed control's own. It reaches servers through the console controller only.
// User-interface thread; resolving names and asking partners block it.
class WizardControlHostsList : public PartnerPageControl {
 public:
  static constexpr uint16_t kListBaseId = 3000;
  static constexpr int kLastListId = 3010;
  static constexpr uint16_t kButtonBaseId = 3081;
  static constexpr int kLastButtonId = 3100;
  // A wizard attribute binding: host parameter key → wizard parameter name.
  using Binding = std::map<std::string, std::string>;
  enum Button : int { kAdd = 0, kEdit = 1, kDelete = 2 };

  WizardControlHostsList();
  ~WizardControlHostsList() override;
  WizardControlHostsList& operator=(const WizardControlHostsList&) = delete;

  static const char* GetElementName() { return "hostsList"; }

  // The base reading, then "defaultLocalHost", the column captions, the "HostItem" bindings,
  // the "Priority" bindings and the "ExistHostItem" hosts.
  bool Load(const xml::XmlElement& element) override;
  // Appends an empty "hostsList".
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlHostsList(*this); }
  // The caption, the list and the Add, Edit and Delete buttons under its right edge.
  bool PlaceOnPage(ControlRenderContext* context) override;
  // The value is the control's own: a value set from outside is ignored.
  void SetValue(const std::string&) override {}
  // A selection change goes on to the buttons' update (StoreWindowValue).
  bool IsValueChanged() const override { return true; }
  bool Validate(std::string& errorText) override;
  // Add, Edit and Delete; answers false (not handled) so the page offers it on.
  bool HandleCommand(int code, int windowId) override;
  // Rebuilds the rows (the local host, the existing hosts; added hosts do not survive), then
  // updates the buttons.
  void LoadFromContext() override;
  // Writes the bound parameters and gives the value.
  ZIZType* GetValueObject() override;
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  // Updates the buttons: Edit and Delete for an editable row of another server, Add while a
  // host item's parameters are left for one more host.
  void StoreWindowValue() override;
  void ShowValue() override {}

  // True when the text names a host the list covers: the name or address of a host set, an
  // interface of the wizard's server, or an interface an added host reports.
  bool HasHost(const std::string& text);
  // The row's set; empty for a row without one (recorded as such).
  SharedHostParameters GetHostParameters(const ui::ReportRecord* row);

  ui::ReportControl* GetListWindow() const;
  ui::Button* GetButton(Button button) const { return buttons_[button]; }

 protected:
  WizardControlHostsList(const WizardControlHostsList& other);

 private:
  void LoadData();
  void UpdateButtons();
  void AddHost();
  // Edit and Delete give the row to focus once the list is repopulated (none: the focus stays).
  const ui::ReportRecord* EditHost();
  const ui::ReportRecord* DeleteHosts();
  // Runs the host dialog on `parameters` (a new set when empty); true on OK.
  bool RunHostDialog(SharedHostParameters& parameters);
  // A new row made from a host set, its markup built.
  std::unique_ptr<ControlHostsListRecord> AddedRow(const HostParameters& parameters,
                                                   const std::string& rowNumber) const;
  void BuildMarkup(ControlHostsListRecord& row) const;
  std::string Text(const std::string& key) const;
  std::string AuthenticationText(const std::string& type) const;
  HostID ServerHostID() const;
  void SetParameter(const std::string& name, const std::string& value, bool secret) const;

  ZIZText value_;
  SharedPtr<std::vector<std::string>> columnCaptions_;
  SharedPtr<std::vector<Binding>> hostBindings_;
  SharedPtr<std::map<std::string, std::string>> priorities_;
  SharedPtr<std::map<std::string, bool>> existingHosts_;
  std::map<const ui::ReportRecord*, SharedHostParameters> hostParameters_;
  int hostItemCount_ = 0;
  bool defaultLocalHost_ = false;
  int listWidth_ = 0;
  ui::Button* buttons_[3] = {nullptr, nullptr, nullptr};
  int buttonIds_[3] = {0, 0, 0};
};
