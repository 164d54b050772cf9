#pragma once

// A static text (or, with cs::kEtchedLine, a separator line). With cs::kNotify a click is
// reported to the parent as cmd::kStaticClicked.

#include <string>

#include "platform/ui/controls/control.h"

namespace ui {

// Contract as Control. The text may carry "&" mnemonic marks as dialog texts do; they are not
// shown ("&&" shows one "&") and GetText returns the text as set.
class StaticText : public Control {
 public:
  StaticText() = default;
  std::string GetText() const override;
  void SetText(std::string_view text) override;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "Static"; }

 private:
  std::string text_;
};

// The text a static control shows for a dialog text: single "&" marks dropped, "&&" kept as "&".
std::string StripMnemonics(std::string_view text);

}  // namespace ui
