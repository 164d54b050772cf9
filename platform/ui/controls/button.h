#pragma once

// A push button; with cs::kDefault it is the button that Enter presses.

#include "platform/ui/controls/button_base.h"

namespace ui {

// Contract as Control.
class Button : public ButtonBase {
 public:
  Button() = default;
  bool IsDefault() const;
  void SetDefault(bool is_default);

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "Button"; }
};

}  // namespace ui
