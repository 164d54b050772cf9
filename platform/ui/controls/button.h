#pragma once

// A push button; with cs::kDefault it is the button that Enter presses. It may show an icon
// beside its caption, or (cs::kOwnerDraw) be drawn entirely by its owner.

#include "platform/ui/controls/button_base.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/images/image.h"

namespace ui {

// Contract as Control. An owner-drawn button calls DrawItem each time it is painted, with the
// whole button as the rectangle and its state (ods::kSelected while pressed, ods::kDisabled,
// ods::kFocus).
class Button : public ButtonBase {
 public:
  Button() = default;

  bool IsDefault() const;
  void SetDefault(bool is_default);

  // The icon shown left of the caption at the picture's own size (a null picture removes it).
  void SetIcon(const Image& icon);
  const Image& GetIcon() const { return icon_; }

  // The owner-draw call; the default sends the record to the parent (see owner_draw.h).
  virtual void DrawItem(DrawItemInfo& item);

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "Button"; }

 private:
  Image icon_;
};

}  // namespace ui
