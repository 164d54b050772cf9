/*
 * Builds the page where a rule's action kind is picked and its settings are edited, and carries
 * values between the action's plug-in and the grid rows. Opening fills the box, selects the given
 * action's kind and runs OnKindChanged, which settles the working action, fetches its descriptors
 * and adds a row for each. Apply later pairs rows with descriptors_ by position, so both must stem
 * from the same run of OnKindChanged; kindNames_ is paired with the box's items in the same way.
 * Plug-in values are set only in Apply, so typing alone changes no action.
 */
#include "console/dialogs/events/rule_dialogs/event_rule_action_dialog.h"

#include "console/dialogs/events/rule_dialogs/event_rule_dialog_templates.h"
#include "console/dialogs/events/rule_dialogs/server_file_selector.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rule_action_custom_plugin.h"
#include "console/model/events/rules/server_event_rule_action_email_plugin.h"
#include "console/model/events/rules/server_event_rule_action_eventlog_plugin.h"
#include "console/model/events/rules/server_event_rule_action_textfile_plugin.h"
#include "console/model/events/rules/server_event_rule_action_type_descriptor.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/property_grid/property_grid.h"

namespace {

// Where the page puts the box and the grid, in its client pixels.
constexpr int kKindBoxTop = 28;
// Lies 21 pixels below kGridTop: the rectangle of a Windows drop-down box counts its open list, so
// this edge does not mark where the closed box ends.
constexpr int kKindBoxBottom = 110;
constexpr int kGridLeft = 24;
constexpr int kGridTop = 89;
// Taken off the client width: a page 400 pixels wide has its grid from 24 to 376.
constexpr int kGridRightInset = 24;
constexpr int kGridBottomInset = 14;

// How a yes/no setting is written.
constexpr char kYes[] = "True";
// RowValue writes this for any box value other than "1".
constexpr char kNo[] = "False";

std::string ActionText(const std::string& key) { return GetLocalizationManager().GetText(key); }

// Whether a rule of the kind `name` is one of the console's own kinds (named in any case).
bool IsBuiltInKind(const std::string& name) {
  // The names a server's own kinds may not reuse. A further built-in kind has to be listed here as
  // well as in AddKinds, or a server kind of the same name would show up beside it.
  for (const char* builtIn : {ServerEventRuleActionEMAILPlugin::TypeName(), ServerEventRuleActionEventlogPlugin::TypeName(),
                              ServerEventRuleActionTEXTFILEPlugin::TypeName()}) {
    if (EqualsIgnoringCase(name, builtIn)) return true;
  }
  return false;
}

}  // namespace

// The base gets just the template's number; the registration in the body runs after it but still
// ahead of Create, which needs the template.
EventRuleActionDialog::EventRuleActionDialog()
    : ui::Dialog(kTemplate), descriptors_(new ServerEventRuleActionPropertyDescriptors()) {
  RegisterEventRuleDialogTemplates();
}

// The window is destroyed here, while the box, the grid and the actions still exist, so messages
// sent during its destruction find them alive.
EventRuleActionDialog::~EventRuleActionDialog() { Destroy(); }

// The three values are stored before the window is made because OnInitDialog reads them: the
// server picks the kinds on offer, the action picks the selected one.
bool EventRuleActionDialog::Create(const SharedPtr<ServerEventRuleAction>& action, const HostID& server,
                                   bool extendedMode, ui::Window* parent) {
  givenAction_ = action;
  server_ = server;
  extendedMode_ = extendedMode;
  return CreateAsChild(parent, {});
}

bool EventRuleActionDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const ui::Size client = GetClientSize();
  // Without the label the box spans the whole client width; with it, the box takes over the
  // label's left and right edges.
  ui::Rect label{0, kKindBoxTop, client.width, kKindBoxBottom};
  if (const ui::Window* kindLabel = GetDlgItem(kKindLabel)) {
    label.left = kindLabel->GetRect().left;
    label.right = kindLabel->GetRect().right;
  }
  kindBox_ = std::make_unique<ui::ComboBox>();
  kindBox_->Create(this, kKindBox, "", label, ui::cs::kDropDownList | ui::cs::kTabStop);
  // Has to come before the search below, which looks through the kindNames_ filled here.
  AddKinds();
  grid_ = std::make_unique<ui::PropertyGrid>();
  grid_->Create(this, kPropertyGrid, "",
                ui::Rect{kGridLeft, kGridTop, client.width - kGridRightInset, client.height - kGridBottomInset},
                ui::cs::kTabStop);
  // Rows of one height, no help panel: the rows have the whole box.
  grid_->SetVariableItemsHeight(false);
  grid_->ShowHelp(false);
  // Item 0 is the e-mail kind, which AddKinds adds first. It stays selected when there is no given
  // action or when its type matches no kind in the box.
  int selected = 0;
  for (int item = 0; givenAction_.Get() != nullptr && item < static_cast<int>(kindNames_.size()); ++item) {
    if (EqualsIgnoringCase(kindNames_[item], givenAction_->GetType())) {
      selected = item;
      break;
    }
  }
  kindBox_->SetCurSel(selected);
  // Called directly so that the first kind gets its rows without a selection message. The grid
  // must exist by now, since this call clears and fills it.
  OnKindChanged();
  Localize();
  return true;
}

// The order of the AddKind calls is the order in the box. With no connection to the server the
// e-mail kind is the only one offered, as the other kinds depend on what the server is and
// describes.
void EventRuleActionDialog::AddKinds() {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  AddKind(ServerEventRuleActionEMAILPlugin::TypeName(), ActionText(ServerEventRuleActionEMAILPlugin::DisplayNameKey()),
          ServerEventRuleActionEMAILPlugin::LoadTypeIcon());
  if (connection.Get() == nullptr) return;
  // A connection that has a VSA server gets neither the system log nor the text file kind.
  if (connection->GetVSAServer().Get() == nullptr) {
    AddKind(ServerEventRuleActionEventlogPlugin::TypeName(),
            ActionText(ServerEventRuleActionEventlogPlugin::DisplayNameKey()),
            ServerEventRuleActionEventlogPlugin::LoadTypeIcon());
    AddKind(ServerEventRuleActionTEXTFILEPlugin::TypeName(),
            ActionText(ServerEventRuleActionTEXTFILEPlugin::DisplayNameKey()),
            ServerEventRuleActionTEXTFILEPlugin::LoadTypeIcon());
  }
  const SharedPtr<ServerEventRuleActionsStorage> storage = connection->GetEventActionsStorage();
  if (storage.Get() == nullptr) return;
  std::vector<std::string> names;
  storage->GetTypeNames(names);
  const ui::Image customIcon = ServerEventRuleActionCustomPlugin::LoadTypeIcon();
  for (const std::string& name : names) {
    // A kind the server names like one of the console's own would be that kind again (and bring
    // the system log or the text file to an appliance); one without a name cannot be stored.
    if (name.empty() || IsBuiltInKind(name)) continue;
    const SharedPtr<ServerEventRuleActionTypeDescriptor> type = storage->GetTypeDescriptor(name);
    // The caption is the server's description, or the bare name when no descriptor is found;
    // kindNames_ gets the name in both cases, since that is what identifies the kind.
    AddKind(name, type.Get() != nullptr ? type->GetDescription() : name, customIcon);
  }
}

// Adds to the box and to kindNames_ together, so that item n of the box is kindNames_[n]. The box
// is created without a sorting style; sorted items would break that pairing.
void EventRuleActionDialog::AddKind(const std::string& typeName, const std::string& caption, const ui::Image& icon) {
  const int item = kindBox_->AddString(caption);
  kindBox_->SetItemImage(item, icon);
  kindNames_.push_back(typeName);
}

// Null before the grid is made and while it has no category, which lets Rows return an empty list
// instead of failing.
ui::PropertyItem* EventRuleActionDialog::Category() const {
  return grid_ != nullptr && !grid_->categories().empty() ? grid_->categories().front().get() : nullptr;
}

// Holds top-level rows only; rows below a yes/no row are reached through its children(). The
// pointers belong to the grid and dangle once OnKindChanged has called RemoveAll, so take a new
// list after each change of kind.
std::vector<ui::PropertyItem*> EventRuleActionDialog::Rows() const {
  std::vector<ui::PropertyItem*> rows;
  if (const ui::PropertyItem* category = Category()) {
    for (const auto& row : category->children()) rows.push_back(row.get());
  }
  return rows;
}

void EventRuleActionDialog::SelectKind(int item) {
  // An item the box refuses leaves the kind, the rows and the working action as they were.
  if (kindBox_ == nullptr || kindBox_->SetCurSel(item) == ui::ComboBox::kError) return;
  OnKindChanged();
}

// Rebuilds the rows for the box's current item. It first settles which action is edited, then asks
// that action for the descriptors, and only then adds rows, because AddRow reads its values from
// the working action's plug-in.
void EventRuleActionDialog::OnKindChanged() {
  const int item = kindBox_->GetCurSel();
  if (item < 0 || item >= static_cast<int>(kindNames_.size())) return;
  selectedKind_ = kindNames_[item];
  // The grid keeps no row of the kind before: its one category is made again.
  grid_->RemoveAll();
  ui::PropertyItem* category = grid_->AddCategory(ActionText("IDS_DLG_EVENT_RULE_GRID_PROPERTIES_CAPTION"));
  // A new action made below gets the given action's storage, so it is tied to the same set of
  // server kinds; without a given action it gets an empty pointer.
  const SharedPtr<ServerEventRuleActionsStorage> storage =
      givenAction_.Get() != nullptr ? givenAction_->GetStorage() : SharedPtr<ServerEventRuleActionsStorage>();
  if (givenAction_.Get() != nullptr && givenAction_->IsValid() &&
      EqualsIgnoringCase(selectedKind_, givenAction_->GetType())) {
    // Shared, not copied: Apply will write into the very object passed to Create. A caller that
    // wants its action left alone has to pass a copy, as the rule dialog does.
    workingAction_ = givenAction_;
  } else {
    // Made anew on each change to another kind. Going from e-mail to a text file and on to the
    // system log leaves nothing of the text file action behind.
    workingAction_.Reset(new ServerEventRuleAction(selectedKind_, storage));
  }
  workingAction_->GetPropertyDescriptors(selectedKind_, *descriptors_);
  for (const auto& descriptor : *descriptors_) {
    ui::PropertyItem* row = AddRow(*category, *descriptor);
    // A server file's row gets its button from AddRow and takes no rows for child descriptors.
    if (row == nullptr || descriptor->GetValueType() == kPropertyKindServerFile) continue;
    for (const auto& child : *descriptor->GetChildren()) AddRow(*row, *child);
    // Runs after the children are added, since it locks or unlocks the ones it finds. The
    // identifier is tested because only a row made as a check box carries it.
    if (row->id() == kYesNoRow) ShowYesNoChildren(*row);
  }
  category->Expand(true);
}

ui::PropertyItem* EventRuleActionDialog::AddRow(ui::PropertyItem& parent,
                                                const ServerEventRuleActionPropertyDescriptor& descriptor) {
  const SharedPtr<ServerEventRuleActionPlugin> plugin = workingAction_->GetPlugin();
  const std::string caption = descriptor.IsCaptionKey() ? ActionText(descriptor.GetCaption()) : descriptor.GetCaption();
  // Without a plug-in the row is still made, with an empty value, so that rows and descriptors_
  // keep the same positions.
  const std::string value = plugin.Get() != nullptr ? plugin->GetPropertyValue(descriptor.GetName()) : std::string();
  // A yes/no row is one where the plug-in itself describes the setting so: a server's
  // description cannot make a text setting a box.
  const SharedPtr<ServerEventRuleActionPropertyDescriptor> own =
      plugin.Get() != nullptr ? plugin->GetPropertyDescriptor(descriptor.GetName())
                              : SharedPtr<ServerEventRuleActionPropertyDescriptor>();
  if (own.Get() != nullptr && own->GetValueType() == kPropertyKindYesNo) {
    // The grid's box holds "1" or "0" while the plug-in holds words: a stored "TRUE" shows as "1",
    // and "False" or an empty value as "0". RowValue turns them back.
    ui::PropertyItem* row = parent.AddChildItem(ui::PropertyKind::kCheckBox, caption,
                                                EqualsIgnoringCase(value, kYes) ? "1" : "0");
    // Validate, WindowProc and OnKindChanged know a yes/no row by this identifier, not by its
    // kind.
    row->SetID(kYesNoRow);
    return row;
  }
  if (descriptor.GetValueType() == kPropertyKindSecret && parent.kind() != ui::PropertyKind::kCategory) {
    return parent.AddChildItem(ui::PropertyKind::kPassword, caption, value);
  }
  ui::PropertyItem* row = parent.AddChildItem(ui::PropertyKind::kText, caption, value);
  // The selector is given the page's server, so browsing goes to the machine the rule belongs to.
  if (descriptor.GetValueType() == kPropertyKindServerFile) ServerFileSelector(server_).Attach(*row);
  return row;
}

void EventRuleActionDialog::ShowYesNoChildren(ui::PropertyItem& row) {
  const bool checked = row.value() == "1";
  // Read-only rows keep their values, so unchecking the box and checking it again brings back what
  // was typed.
  for (const auto& child : row.children()) child->SetReadOnly(!checked);
  row.Expand(checked);
}

std::string EventRuleActionDialog::RowValue(const ui::PropertyItem& row) {
  if (row.kind() != ui::PropertyKind::kCheckBox) return row.value();
  return row.value() == "1" ? kYes : kNo;
}

intptr_t EventRuleActionDialog::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Sent when a row's value changes. Only a yes/no row needs a reaction, because its new value
  // decides whether the rows below can be edited.
  if (message == ui::kPropertyGridNotify && wparam == ui::kItemValueChanged) {
    auto* row = reinterpret_cast<ui::PropertyItem*>(lparam);
    if (row != nullptr && row->id() == kYesNoRow) ShowYesNoChildren(*row);
    return 0;
  }
  return ui::Dialog::WindowProc(message, wparam, lparam);
}

bool EventRuleActionDialog::Validate() {
  // Extended mode accepts empty settings; the rule dialog turns it on when it sets a rule.
  if (extendedMode_) return true;
  const auto complete = [](const ui::PropertyItem& row) {
    // A yes/no row holds "0" or "1" and so never counts as empty itself.
    if (row.value().empty()) return false;
    // A checked yes/no row switches on the settings below it, which then need values too.
    if (row.id() != kYesNoRow || row.value() != "1") return true;
    for (const auto& child : row.children()) {
      if (child->value().empty()) return false;
    }
    return true;
  };
  for (const ui::PropertyItem* row : Rows()) {
    if (complete(*row)) continue;
    // Shown for the first incomplete row only, as the return below ends the search.
    GetNotificationManager().ShowError("", ActionText("IDS_MSG_ERR_EVENT_NOT_ALL_ACTION_PROPERTIES_SPECIFIED"), nullptr);
    return false;
  }
  return true;
}

// Call after Validate has agreed, since values are written as they stand, empty ones included.
// Nothing is written when no kind has been set up or its action has no plug-in.
void EventRuleActionDialog::Apply() {
  const SharedPtr<ServerEventRuleActionPlugin> plugin =
      workingAction_.Get() != nullptr ? workingAction_->GetPlugin() : SharedPtr<ServerEventRuleActionPlugin>();
  if (plugin.Get() == nullptr) return;
  const std::vector<ui::PropertyItem*> rows = Rows();
  // Row i belongs to descriptor i; the second bound keeps a longer row list from reading past the
  // descriptors.
  for (std::size_t i = 0; i < rows.size() && i < descriptors_->size(); ++i) {
    const ServerEventRuleActionPropertyDescriptor& descriptor = *(*descriptors_)[i];
    plugin->SetPropertyValue(descriptor.GetName(), RowValue(*rows[i]));
    const auto& children = *descriptor.GetChildren();
    const auto& childRows = rows[i]->children();
    for (std::size_t j = 0; j < childRows.size() && j < children.size(); ++j) {
      // Written whether or not the yes/no row above is checked, so switched-off settings keep
      // their values in the action.
      plugin->SetPropertyValue(children[j]->GetName(), RowValue(*childRows[j]));
    }
  }
}

// Covers the two template texts alone. Kind names and row captions are looked up when AddKinds and
// AddRow create them.
void EventRuleActionDialog::Localize() {
  SetDlgItemText(kKindLabel, ActionText("IDS_DLG_EVENT_RULE_PAGE_STATIC_ACTION_TYPE"));
  SetDlgItemText(kParametersGroup, ActionText("IDS_DLG_EVENT_RULE_PAGE_STATIC_ACTION_PARAMETERS"));
}

bool EventRuleActionDialog::OnCommand(int id, int code, ui::Window* control) {
  // The user's choice arrives here; SelectKind does the same from code by calling OnKindChanged
  // itself.
  if (id == kKindBox && code == ui::cmd::kComboSelChange) {
    OnKindChanged();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}
