#pragma once

// A menu shown as a pop-up at a screen point, answered with the chosen command.

#include <memory>

#include "platform/ui/menu/menu.h"
#include "platform/ui/window/geometry.h"

namespace ui {

class Window;

// One showing of a menu. Track runs the menu's own modal loop until the user chooses a
// command or dismisses the menu; test scripts see the run through the modal observer and
// answer it with Choose or Dismiss. UI thread (Track from any thread is carried to it).
// Not copyable.
class PopupMenu {
 public:
  PopupMenu(const Menu& menu, Window* owner);
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;
  ~PopupMenu();

  // Shows the menu with its top-left corner at `screen` and returns the chosen command id, 0
  // when dismissed. With `notify_owner` the owner also gets msg::kCommand (the id, code 0) for
  // a chosen command, as a menu that does not only return its command does.
  int Track(Point screen, bool notify_owner = false);

  const Menu& menu() const;
  // The screen point of the last Track (where the menu's top-left corner was asked to be).
  Point position() const;

  // While shown: chooses an enabled command (as a click on it would) or closes the menu.
  // Choose answers false for a command that is missing or disabled.
  bool Choose(int command_id);
  void Dismiss();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ui
