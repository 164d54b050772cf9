/*
 * Builds the navigation tree inside a docking pane and wires its events to the controller. A
 * selection change passes on the previous item, the current one and the target item derived from
 * the current one. The handlers hold the controller by reference, so it must outlive the view.
 */
#include "console/shell/navigation_tree_seat.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/shell/tree/console_tree_view.h"
#include "platform/ui/docking/docking_pane.h"

SharedPtr<SnapinItem> TargetItemOfSelection(const SharedPtr<SnapinItem>& item) {
  if (item.Get() == nullptr) return {};
  const int kind = item->GetKind();
  // Tested before option 0, so a list or group yields no target whatever its options say.
  if (kind == SnapinItem::kTargetsList || kind == SnapinItem::kTargetGroup) return {};
  return item->GetOption(0) ? item : SharedPtr<SnapinItem>();
}

std::unique_ptr<IConsoleTreeViewController> CreateNavigationTreeView(ui::DockingPane& pane,
                                                                    ConsoleFrontController& controller) {
  auto view = std::make_unique<ConsoleTreeView>();
  const ui::Size size = pane.GetClientSize();
  if (!view->Create(&pane, pane.id(), ui::Rect{0, 0, size.width, size.height})) return nullptr;
  view->SetSelectionChangedHandler(
      [&controller](const SharedPtr<SnapinItem>& previous, const SharedPtr<SnapinItem>& current) {
        controller.OnTreeSelectionChanged(previous, current, TargetItemOfSelection(current));
      });
  // A server not connected connects; any other row the tree expands or collapses.
  view->SetDoubleClickHandler(
      [&controller](const SharedPtr<SnapinItem>& item) { return controller.OnTreeItemDoubleClick(item); });
  // Runs after both handlers are set, so a selection change raised while the tree fills already
  // has its receiver.
  view->OnInitialUpdate();
  return view;
}
