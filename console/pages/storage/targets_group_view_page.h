#pragma once

#include <string>
#include <vector>

#include "console/pages/controls/markup_static.h"
#include "console/pages/storage/targets_group_list.h"
#include "console/shell/panes/console_contex_menu_pane.h"
#include "console/shell/panes/console_header_pane.h"
#include "console/shell/panes/titled_page.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/window/scroll_view.h"

class Target;
namespace ui {
struct NotifyReport;
namespace markup {
class Element;
}
}  // namespace ui

// The page of a targets group (page 33957): the group's name as its header, the group item's
// context actions, a collapsible panel "Targets (n)" and the group's targets, each its alias
// over its name. A target's right click offers the target's own menu (for several rows, the
// removals go to the controller at once), a double click selects the target in the tree, and
// Delete in the list removes the selected targets (nothing without a selection). Every ShowItem
// rebuilds the page from the model; the collapsed state stays. UI thread; the details view owns
// it.
class TargetsGroupViewPage : public TitledPage<ui::ScrollView, 33957> {
 public:
  static constexpr int kHeaderId = 33921;
  static constexpr int kActionsId = 33920;
  static constexpr int kPanelId = 33946;
  static constexpr int kListId = 33943;
  static constexpr int kPanelIcon = 157;
  static constexpr int kExpandIcon = 33937;
  static constexpr int kCollapseIcon = 33938;
  static constexpr int kHeaderIcon = 155;
  static constexpr const char* kPanelHandler = "OnDrawTargetPanel";

  TargetsGroupViewPage();
  ~TargetsGroupViewPage() override;

  // Creates the page's window (hidden, id 33957) with its panes and list; false when a window
  // cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;

  // ILocalizable: the caption, the empty list's text, the panes; then the item again.
  void Localize() override;

  // Takes `item` and rebuilds the page from its group's targets.
  void ShowItem(const SharedPtr<SnapinItem>& item);
  // The panel's toggle (Tag 1) flips the collapsed state; any click rebuilds the page.
  void OnTargetPanelClick(const ui::markup::Element& element);
  // A command of a target's menu for the selected rows, as the right click carries it out.
  void RunTargetCommand(unsigned command);
  // The Delete key in the list: the selected targets to the controller (forced); nothing
  // without a selection.
  void RemoveSelectedTargets();

  bool collapsed() const { return collapsed_; }
  const ConsoleHeaderPane& header() const { return header_; }
  MarkupStatic& panel() { return panel_; }
  TargetsListCtrl& list() { return list_; }

 private:
  intptr_t OnRightClick(const ui::NotifyReport& notice);
  intptr_t OnDoubleClick(const ui::NotifyReport& notice);
  // The panel's markup for a panel `width` pixels wide.
  std::string PanelMarkup(int width) const;
  // The height the two lines of a record take at the list's width.
  int RowHeightOf(const TargetsGroupListRecord& record);
  std::vector<SharedPtr<Target>> SelectedTargets() const;
  HostID Server() const;

  SharedPtr<SnapinItem> item_;
  ConsoleHeaderPane header_;
  ConsoleContexMenuPane actions_;
  MarkupStatic panel_;
  MarkupStatic measurer_;
  TargetsListCtrl list_;
  ui::ImageManager images_;
  std::vector<SharedPtr<Target>> targets_;
  bool collapsed_ = false;
};
