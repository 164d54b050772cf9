#pragma once

#include <memory>

#include "foundation/memory/shared_ptr.h"

class ConsoleFrontController;
class IConsoleTreeViewController;
class SnapinItem;
namespace ui {
class DockingPane;
}

// The navigation tree in the main window's pane 10000: makes the tree view inside `pane`, with
// the servers root and its rows, its selection changes going to `controller`, and hands it
// over; the frame owns it and gives the controller its interface. A double click goes to the
// controller first (a server not connected logs in), else the row toggles. Empty when the
// view's window cannot be made (the pane then stays blank and the controller does no tree work).
std::unique_ptr<IConsoleTreeViewController> CreateNavigationTreeView(ui::DockingPane& pane,
                                                                    ConsoleFrontController& controller);

// The target item the pages get with a newly selected `item`: a target item (option 0 set) is
// its own; the targets lists and groups (1300, 3200) and every other item hand none.
SharedPtr<SnapinItem> TargetItemOfSelection(const SharedPtr<SnapinItem>& item);
