#pragma once

// A window that stands beside a button as its label (a text drawn by other means than the
// button's own caption): a click on it is a click on the button.

namespace ui {

class ButtonBase;
class Window;

// From now on a left-button press and release inside `label` click `button` as the user would
// (ButtonBase::Click: nothing while the button is disabled or hidden). The label still gets the
// mouse as before, so links inside it keep working. The tie ends when either window goes.
// UI thread.
void TieLabelToButton(Window& label, ButtonBase& button);

}  // namespace ui
