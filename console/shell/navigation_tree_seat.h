#pragma once

#include <memory>

class ConsoleFrontController;
class IConsoleTreeViewController;
namespace ui {
class DockingPane;
}

// The navigation tree in the main window's pane 10000: makes the tree view inside `pane`, with
// the servers root and its rows, its selection changes going to `controller`, and hands it
// over; the frame owns it and gives the controller its interface. Empty when the view's window
// cannot be made (the pane then stays blank and the controller does no tree work).
std::unique_ptr<IConsoleTreeViewController> CreateNavigationTreeView(ui::DockingPane& pane,
                                                                    ConsoleFrontController& controller);
