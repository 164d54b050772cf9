#pragma once

// How a frame's command bars paint: the fills and frames of the bars and of the pop-ups they
// open, their text, the status bar's fill, and how their icons are drawn.

#include "platform/ui/window/color.h"

namespace ui {

// Plain values, the console's own theme by default; a frame applies a copy
// (FrameWindow::SetCommandBarsLook).
struct CommandBarsLook {
  // A docked bar (the menu bar, the tool bars): its area and the line around it.
  Color bar_fill{0xF0, 0xF0, 0xF0};
  Color bar_frame{0xF0, 0xF0, 0xF0};
  // A pop-up the bars open (the menu bar's menus, a bar's pop-up buttons).
  Color popup_fill{0xF0, 0xF0, 0xF0};
  Color popup_frame{0xC8, 0xC8, 0xC8};
  // Captions of the bars' buttons and entries.
  Color text{0x1E, 0x1E, 0x1E};
  Color status_fill{0xFF, 0xFF, 0xFF};
  // A disabled button shows its icon greyed (off: as an enabled one), and, with
  // `office_disabled_icons`, greyed from its own picture as a light monochrome image rather than
  // as its stored disabled picture.
  bool disabled_icons = true;
  bool office_disabled_icons = true;
};

// `look` with the bar colours of the loaded skin (skin.h: "Bars", "BarText", "BarFrame",
// "Popup", "PopupFrame") over it; `look` itself without a skin. UI thread.
CommandBarsLook SkinnedCommandBarsLook(CommandBarsLook look);

}  // namespace ui
