#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/model/events/rules/server_event_rule_action_property_descriptor.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class ServerEventRuleAction;
namespace ui {
class ComboBox;
class Image;
class PropertyGrid;
class PropertyItem;
}  // namespace ui

// The Action page of the event rule dialog: the action kind in a box with the kinds' icons
// (e-mail always; the system log and a text file on a server that is no appliance; the kinds the
// server describes) and the kind's settings as rows of a property grid, a file on the server
// with a browse button into the server's "Event Logs", a yes/no setting as a box with the
// settings it switches below it (a secret among them masked). Choosing the given action's kind shows
// its stored settings; any other kind starts from that kind's defaults, so values typed before a
// change are lost. Validate refuses empty settings, those below a checked yes/no row included
// (with the message), unless in extended mode;
// Apply writes the rows into the working action, which GetAction hands out. UI thread; the rule
// dialog owns it.
class EventRuleActionDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplate = 1188;
  static constexpr int kKindLabel = 2187;
  static constexpr int kParametersGroup = 1180;
  static constexpr int kKindBox = 2254;
  static constexpr int kPropertyGrid = 2255;
  // The identifier of a yes/no row, whose rows below it can be changed only while it is checked.
  static constexpr int kYesNoRow = 101;

  EventRuleActionDialog();
  ~EventRuleActionDialog() override;

  // Keeps the action, the server and the mode, then creates the page as a child of `parent`.
  bool Create(const SharedPtr<ServerEventRuleAction>& action, const HostID& server, bool extendedMode,
              ui::Window* parent);
  bool Validate();
  void Apply();
  SharedPtr<ServerEventRuleAction> GetAction() const { return workingAction_; }
  void Localize() override;

  // What tests and the rule dialog look at.
  ui::ComboBox* kind_box() const { return kindBox_.get(); }
  ui::PropertyGrid* grid() const { return grid_.get(); }
  const std::vector<std::string>& kind_names() const { return kindNames_; }
  const std::string& selected_kind() const { return selectedKind_; }
  // The rows of the settings, in descriptor order.
  std::vector<ui::PropertyItem*> Rows() const;
  // Selects kind `item` of the box as the user would.
  void SelectKind(int item);

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void AddKinds();
  void AddKind(const std::string& typeName, const std::string& caption, const ui::Image& icon);
  void OnKindChanged();
  ui::PropertyItem* Category() const;
  // The row of `descriptor` under `parent`, its editor by the setting's kind: a file on the
  // server with its browse button, a yes/no box, a secret (masked, below another row), text.
  ui::PropertyItem* AddRow(ui::PropertyItem& parent, const ServerEventRuleActionPropertyDescriptor& descriptor);
  // The rows below a yes/no row: changeable and shown while it is checked, fixed and folded away
  // while it is not.
  static void ShowYesNoChildren(ui::PropertyItem& row);
  // A row's value as the plug-in takes it ("True" or "False" for a box).
  static std::string RowValue(const ui::PropertyItem& row);

  SharedPtr<ServerEventRuleAction> workingAction_;
  SharedPtr<ServerEventRuleAction> givenAction_;
  std::unique_ptr<ui::PropertyGrid> grid_;
  std::unique_ptr<ui::ComboBox> kindBox_;
  std::vector<std::string> kindNames_;
  HostID server_;
  std::string selectedKind_;
  SharedPtr<ServerEventRuleActionPropertyDescriptors> descriptors_;
  bool extendedMode_ = false;
};
