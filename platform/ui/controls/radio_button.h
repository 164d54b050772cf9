#pragma once

// A radio button. Radio buttons form groups by their order among their siblings: a group runs
// from a control with cs::kGroup up to the next control with cs::kGroup.

#include <vector>

#include "platform/ui/controls/button_base.h"

namespace ui {

// Contract as Control. A user's click checks the button, clears the others of its group and
// reports cmd::kButtonClicked; SetCheck changes only this button and reports nothing.
class RadioButton : public ButtonBase {
 public:
  RadioButton() = default;
  bool GetCheck() const;
  void SetCheck(bool checked);
  // The radio buttons of this one's group, in sibling order (this one included).
  std::vector<RadioButton*> Group() const;
  void ApplyCommandUpdate(const CommandUpdate& update) override;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "Button"; }

 private:
  void OnUserClick();
};

}  // namespace ui
