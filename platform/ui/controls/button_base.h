#pragma once

// What push buttons, check boxes and radio buttons share: a caption with "&" mnemonics, a click
// reported as cmd::kButtonClicked, and a command whose state idle processing asks the parent for.

#include "platform/ui/controls/control.h"

namespace ui {

// Contract as Control.
class ButtonBase : public Control {
 public:
  std::string GetText() const override;
  void SetText(std::string_view text) override;

  // Clicks the button as the user would (nothing happens while it is disabled or hidden).
  void Click();

  bool IsCommandSource() const override { return true; }

 protected:
  ButtonBase() = default;
  // Reports the user's click to the parent; subclasses call it after their own state change.
  void ReportClick() { NotifyCommand(cmd::kButtonClicked); }
};

}  // namespace ui
