#include "console/shell/navigation_tree_seat.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/shell/tree/console_tree_view.h"
#include "platform/ui/docking/docking_pane.h"

std::unique_ptr<IConsoleTreeViewController> CreateNavigationTreeView(ui::DockingPane& pane,
                                                                    ConsoleFrontController& controller) {
  auto view = std::make_unique<ConsoleTreeView>();
  const ui::Size size = pane.GetClientSize();
  if (!view->Create(&pane, pane.id(), ui::Rect{0, 0, size.width, size.height})) return nullptr;
  view->SetSelectionChangedHandler(
      [&controller](const SharedPtr<SnapinItem>& previous, const SharedPtr<SnapinItem>& current) {
        controller.OnTreeSelectionChanged(previous, current);
      });
  view->OnInitialUpdate();
  return view;
}
