#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/report/report_record.h"

class Group;
namespace ui {
class ImageManager;
class ReportControl;
class ToolBar;
}

// One group of the groups manager's list: its name over its description, as markup, beside the
// icon of its kind. Every text is escaped for the markup.
class GroupListRecord : public ui::ReportRecord {
 public:
  GroupListRecord(int mode, SharedPtr<Group> group);
  const SharedPtr<Group>& GetGroup() const { return group_; }
  void UpdateMarkup();

 private:
  int mode_;
  SharedPtr<Group> group_;
};

// Lists the server groups (mode 0) or the target groups of one server (mode 1), the general
// group left out, and creates, edits and deletes them: New and Edit through the group dialog,
// Delete through the controller, which asks first. Edit and Delete need a selected row. The
// commands are the buttons of the tool bar "GroupToolBar" across the top (the template's own
// buttons stay hidden behind it). Closing saves nothing itself. UI thread.
class ManagingGroupsDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplateId = 33363;
  static constexpr int kNewCommand = 3356;
  static constexpr int kEditCommand = 1103;
  static constexpr int kDeleteCommand = 3362;
  static constexpr int kGroupList = 33943;
  static constexpr int kToolBar = 1101;
  static constexpr int kTargetGroupIcon = 33956;
  static constexpr int kServerGroupIcon = 141;

  // The server groups.
  explicit ManagingGroupsDialog(ui::Window* parent = nullptr);
  // The target groups of `server`.
  explicit ManagingGroupsDialog(const HostID& server, ui::Window* parent = nullptr);
  ~ManagingGroupsDialog() override;

  ui::ReportControl* GetGroupList() const { return list_.get(); }
  ui::ToolBar* GetToolBar() const { return toolBar_.get(); }
  void Localize() override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;

 private:
  void CreateToolBar();
  void InitGroupList();
  void Reload();
  void UpdateCommands();
  // The selected row's group; empty, after "Group should be selected", without a selection.
  SharedPtr<Group> SelectedGroup();
  void OnNewGroup();
  void OnEditGroup();
  void OnDeleteGroup();
  void AfterChange();

  std::unique_ptr<ui::ImageManager> toolImages_;
  std::unique_ptr<ui::ToolBar> toolBar_;
  std::unique_ptr<ui::ReportControl> list_;
  HostID server_;
  std::vector<SharedPtr<Group>> groups_;
  int mode_;
};
