#pragma once

// A frame with a caption that groups other controls visually.

#include "platform/ui/controls/control.h"

namespace ui {

// Contract as Control. The group box draws behind its siblings; it does not own them.
class GroupBox : public Control {
 public:
  GroupBox() = default;
  std::string GetText() const override;
  void SetText(std::string_view text) override;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "Button"; }
};

}  // namespace ui
