#pragma once

// A check box: unchecked (0), checked (1) or, with cs::kThreeState, indeterminate (2).

#include "platform/ui/controls/button_base.h"

namespace ui {

// Contract as Control. A user's click changes the state and then reports
// cmd::kButtonClicked; SetCheck reports nothing.
class CheckBox : public ButtonBase {
 public:
  CheckBox() = default;
  int GetCheck() const;
  void SetCheck(int state);
  void ApplyCommandUpdate(const CommandUpdate& update) override;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "Button"; }
};

}  // namespace ui
