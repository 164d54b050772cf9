#pragma once

// What a page offers the lists and controls placed on it: the command chosen in one of their
// context menus or by one of their keys. The page acts on its own command ids and ignores
// other ids.
class IConsoleContextMenuController {
 public:
  virtual ~IConsoleContextMenuController() = default;
  virtual void OnContextMenuCommand(int commandId) = 0;
};
