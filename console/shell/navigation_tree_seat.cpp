#include "console/shell/navigation_tree_seat.h"

#include "console/controller/console_views.h"

std::unique_ptr<IConsoleTreeViewController> CreateNavigationTreeView(ui::DockingPane& /*pane*/,
                                                                    ConsoleFrontController& /*controller*/) {
  return nullptr;
}
