#pragma once

#include <memory>

class ConsoleFrontController;
class IConsoleTreeViewController;
namespace ui {
class DockingPane;
}

// The seat of the navigation tree in the main window's pane 10000: makes the tree view inside
// `pane` and hands it over; the frame owns it and gives the controller its interface. Empty
// until the tree view is built (the pane then stays blank and the controller does no tree work).
std::unique_ptr<IConsoleTreeViewController> CreateNavigationTreeView(ui::DockingPane& pane,
                                                                    ConsoleFrontController& controller);
