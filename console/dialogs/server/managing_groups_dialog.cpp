#include "console/dialogs/server/managing_groups_dialog.h"

#include <algorithm>
#include <utility>

#include "console/controller/console_front_controller.h"
#include "console/dialogs/server/create_group_dialog.h"
#include "console/dialogs/server/dialog_text.h"
#include "console/dialogs/server/server_dialog_templates.h"
#include "console/model/configuration_manager.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/group.h"
#include "console/pages/controls/dialog_tool_bar.h"
#include "console/pages/controls/selection_colors.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_view.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/window/command_update.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/report_notifications.h"

namespace {

constexpr int kGroupsLabel = 3353;
constexpr int kListPlaceholder = 3350;
constexpr int kGroupRowHeight = 42;

constexpr DialogToolBarButton kToolBarButtons[] = {
    {ManagingGroupsDialog::kNewCommand, 33967, "IDS_GROUP_MANAGER_NEW_BUTTON_CAPTION"},
    {ManagingGroupsDialog::kEditCommand, 33968, "IDS_GROUP_MANAGER_EDIT_BUTTON_CAPTION"},
    {ManagingGroupsDialog::kDeleteCommand, 33969, "IDS_GROUP_MANAGER_DELETE_BUTTON_CAPTION"},
};

int GroupIcon(int mode) {
  return mode == 1 ? ManagingGroupsDialog::kTargetGroupIcon : ManagingGroupsDialog::kServerGroupIcon;
}

}  // namespace

GroupListRecord::GroupListRecord(int mode, SharedPtr<Group> group) : mode_(mode), group_(std::move(group)) {
  AddItem();
}

void GroupListRecord::UpdateMarkup() {
  if (group_.Get() == nullptr) return;
  const std::string font = GetConfigurationManager().GetViewOptions().GetFontName();
  std::string markup;
  markup.append("<StackPanel TextBlock.FontFamily='").append(ui::markup::EscapeText(font)).append("'>");
  markup.append("<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto' /><ColumnDefinition Width='Auto' />");
  markup.append("</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='Auto' /></Grid.RowDefinitions>");
  markup.append("<StackPanel Grid.Column='0'><Image Margin='2, 2, 10, 0' Source='")
      .append(std::to_string(GroupIcon(mode_)))
      .append("'></Image></StackPanel>");
  markup.append("<StackPanel Grid.Column='1'>");
  markup.append("<TextBlock VerticalAlignment='Top' HorizontalAlignment='Left' FontSize='14'>")
      .append(ui::markup::EscapeText(group_->GetName()))
      .append("</TextBlock>");
  markup.append("<TextBlock VerticalAlignment='Top' HorizontalAlignment='Left' FontSize='12' Foreground='#a1a1a1'>")
      .append(ui::markup::EscapeText(group_->GetDescription()))
      .append("</TextBlock>");
  markup.append("</StackPanel></Grid></StackPanel>");
  ui::ReportRecordItem& item = *GetItem(0);
  item.text = group_->GetName();
  item.markup = std::move(markup);
}

ManagingGroupsDialog::ManagingGroupsDialog(ui::Window* parent)
    : ui::Dialog((RegisterServerDialogTemplates(), kTemplateId), parent), mode_(0) {}

ManagingGroupsDialog::ManagingGroupsDialog(const HostID& server, ui::Window* parent)
    : ui::Dialog((RegisterServerDialogTemplates(), kTemplateId), parent), server_(server), mode_(1) {}

ManagingGroupsDialog::~ManagingGroupsDialog() = default;

bool ManagingGroupsDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  CreateToolBar();
  InitGroupList();
  Localize();
  return true;
}

void ManagingGroupsDialog::CreateToolBar() {
  toolImages_ = std::make_unique<ui::ImageManager>();
  toolBar_ = CreateDialogToolBar(*this, kToolBar, kToolBarButtons, *toolImages_);
  if (toolBar_ == nullptr) return;
  // The bar carries the commands; without it the template's buttons do.
  for (const DialogToolBarButton& button : kToolBarButtons) {
    if (ui::Window* shown = GetDlgItem(button.command)) shown->Show(false);
  }
}

void ManagingGroupsDialog::InitGroupList() {
  ui::Window* placeholder = GetDlgItem(kListPlaceholder);
  ui::Rect rect = placeholder != nullptr ? placeholder->GetRect() : ui::Rect{};
  // Below the tool bar.
  if (toolBar_ != nullptr) rect.top = std::max(rect.top, kDialogToolBarHeight + 2);
  list_ = std::make_unique<ui::ReportControl>();
  list_->Create(this, kGroupList, "", rect, ui::cs::kBorder | ui::cs::kTabStop);
  list_->Show(true);
  UseLightSelectionColors(*list_);
  ui::ReportColumn column;
  column.caption = DialogText("IDS_ADD_GROUP_DIALOG_GROUPS");
  column.width = 80;
  column.fills_width = true;
  column.sortable = true;
  list_->AddColumn(column);
  list_->SetNoItemsText(DialogText("IDS_TARGET_GROUP_MNGR_GROUP_LIST_NOTEMS_TO_SHOW"));
  // Room for a group's name over its description.
  list_->SetRowHeight(kGroupRowHeight);
  Reload();
}

void ManagingGroupsDialog::Reload() {
  ConnectionsGroupsManager& manager = GetConnectionsGroupsManager();
  groups_ = mode_ == 1 ? *manager.GetTargetGroups(server_.GetValueText()) : manager.GetServerGroups();
  list_->records().RemoveAll();
  for (const SharedPtr<Group>& group : groups_) {
    if (group.Get() == nullptr || group->IsGeneral()) continue;
    auto record = std::make_unique<GroupListRecord>(mode_, group);
    record->UpdateMarkup();
    list_->AddRecord(std::move(record));
  }
  list_->Populate();
  UpdateCommands();
}

void ManagingGroupsDialog::UpdateCommands() {
  const bool one = list_ && list_->GetSelectedRows().size() == 1;
  EnableDlgItem(kEditCommand, one);
  EnableDlgItem(kDeleteCommand, one);
  if (toolBar_ != nullptr) {
    UpdateDialogToolBar(*toolBar_, kToolBarButtons, [one](ui::CommandUpdate& update) {
      update.Enable(update.id() == kNewCommand || one);
    });
  }
}

void ManagingGroupsDialog::Localize() {
  SetText(DialogText(mode_ == 1 ? "IDS_MANAGING_GROUPS_DIALOG_CAPTION" : "IDS_MENU_HOST_GROUP_MANAGER"));
  SetDlgItemText(kGroupsLabel, DialogText("IDS_ADD_GROUP_DIALOG_GROUPS"));
  SetDlgItemText(ui::id::kOk, DialogText("IDS_ADD_GROUP_DIALOG_BUTTON_CLOSE"));
  SetDlgItemText(kNewCommand, DialogText("IDS_GROUP_MANAGER_NEW_BUTTON_CAPTION"));
  SetDlgItemText(kEditCommand, DialogText("IDS_GROUP_MANAGER_EDIT_BUTTON_CAPTION"));
  SetDlgItemText(kDeleteCommand, DialogText("IDS_GROUP_MANAGER_DELETE_BUTTON_CAPTION"));
  if (toolBar_ != nullptr) {
    for (const DialogToolBarButton& button : kToolBarButtons) toolBar_->SetCaption(button.command, DialogText(button.caption));
  }
}

bool ManagingGroupsDialog::OnCommand(int id, int code, ui::Window* control) {
  switch (id) {
    case kNewCommand: OnNewGroup(); return true;
    case kEditCommand: OnEditGroup(); return true;
    case kDeleteCommand: OnDeleteGroup(); return true;
    default: return ui::Dialog::OnCommand(id, code, control);
  }
}

bool ManagingGroupsDialog::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  if (header.id_from == kGroupList && header.code == ui::rn::kSelectionChanged) UpdateCommands();
  return ui::Dialog::OnNotify(header, result);
}

SharedPtr<Group> ManagingGroupsDialog::SelectedGroup() {
  const std::vector<int> rows = list_->GetSelectedRows();
  if (rows.empty()) {
    GetNotificationManager().ShowError(GetText(), DialogText("IDS_ERR_MSG_MUST_SELECT_GROUP"), nullptr);
    return {};
  }
  const ui::ReportRow* row = list_->GetRow(rows.front());
  const auto* record = row != nullptr ? dynamic_cast<const GroupListRecord*>(row->record) : nullptr;
  return record != nullptr ? record->GetGroup() : SharedPtr<Group>();
}

void ManagingGroupsDialog::AfterChange() {
  Reload();
  if (ConsoleFrontController* controller = GetFrontController()) controller->RebuildTree();
}

void ManagingGroupsDialog::OnNewGroup() {
  CreateGroupDialog dialog(mode_ == 0, CreateGroupDialog::kCreate, mode_ == 1 ? server_ : HostID(), "", "");
  if (dialog.DoModal() == ui::id::kOk) AfterChange();
}

void ManagingGroupsDialog::OnEditGroup() {
  const SharedPtr<Group> group = SelectedGroup();
  if (group.Get() == nullptr) return;
  CreateGroupDialog dialog(mode_ == 0, CreateGroupDialog::kRename, mode_ == 1 ? server_ : HostID(), group->GetName(),
                           group->GetDescription());
  if (dialog.DoModal() != ui::id::kOk) return;
  group->SetNameAndDescription(dialog.GetName(), dialog.GetDescription());
  AfterChange();
}

void ManagingGroupsDialog::OnDeleteGroup() {
  const SharedPtr<Group> group = SelectedGroup();
  if (group.Get() == nullptr) return;
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->RemoveGroup(group, mode_ == 1 ? server_ : HostID());
  }
  Reload();
}
