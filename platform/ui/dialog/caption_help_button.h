#pragma once

// The question-mark help button of a dialog's caption, for any dialog (wizard sheets have their
// own, PropertySheet::AttachCaptionHelpButton).

#include "platform/ui/window/geometry.h"

namespace ui {

class Dialog;

// Puts the help button into the dialog's caption strip, at its top right corner above the
// controls. A press on it followed by a release on it sends msg::kCommand for `command_id`
// (notification code 0, as a click on a button of that id) through the dialog's window
// procedure, once per press; a press released elsewhere sends nothing. False (and nothing
// changes) before the dialog exists or when it has the button already. UI thread.
bool AttachCaptionHelpButton(Dialog& dialog, int command_id);

// Where the button stands in the dialog's client pixels; empty when it has none.
Rect CaptionHelpButtonRect(const Dialog& dialog);

}  // namespace ui
