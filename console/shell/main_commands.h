#pragma once

// The context shares the selected item: whoever destroys one needs the item's whole type.
#include "console/controller/snapin_item.h"
#include "foundation/memory/shared_ptr.h"

class ConsoleFrontController;
namespace ui {
class CommandUpdate;
class Window;
}  // namespace ui

// What the main window's menu and toolbar commands read when they run or are updated: the
// navigation tree's selected item (empty when none) and whether the details view's targets
// and devices pages have a selected row.
struct MainCommandContext {
  SharedPtr<SnapinItem> selected;
  bool targetSelectedOnPage = false;
  bool deviceSelectedOnPage = false;
};

// The enabled and checked states of the menu bar's and toolbars' commands for `context`
// (the Standard toolbar's face rules are the bars' own); the companion tools' commands are
// enabled when their programs are installed. False for a command these rules do not cover,
// which stays enabled.
bool UpdateMainCommand(ui::CommandUpdate& update, const MainCommandContext& context);

// Runs a menu or toolbar command that reaches the controller: the server, target, device,
// group and refresh commands, the management-interface settings of the selected item's server,
// the F5 key and the debug switches; and Help (F1 too) and the companion tools. `parent` is the
// window the add-server dialog opens over. False for a command these actions do not cover.
bool RunMainCommand(int command, const MainCommandContext& context, ConsoleFrontController& controller,
                    ui::Window* parent);
