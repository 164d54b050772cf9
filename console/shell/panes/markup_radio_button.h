#pragma once

#include <optional>

#include "platform/ui/markup/controls.h"
#include "platform/ui/window/geometry.h"

// The console's radio button of markup texts, named "RadioButtonEx" in markup: a markup radio
// button under the console's own tag, so that pages can tell their choices from the kit's, with
// a keyboard-focus frame drawn tighter than the kit's: 3 pixels in from the top and 4 from the
// bottom of the button, from its content on. UI thread, as every element.
class MarkupRadioButton : public ui::markup::RadioButton {
 public:
  static constexpr const char* kTag = "RadioButtonEx";
  static constexpr int kFocusInsetTop = 3;
  static constexpr int kFocusInsetBottom = 4;

  MarkupRadioButton() : ui::markup::RadioButton(kTag) {}

  // Where the focus frame goes (the document's pixels, as laid out last); nothing for a button
  // without content, which shows no frame.
  std::optional<ui::Rect> FocusRectangle() const;

 protected:
  void DrawFocusVisual(ui::markup::DrawingContext& dc) const override;
};

// Registers the tag with the markup parser; later calls change nothing. UI thread, before the
// first markup that uses it is parsed.
void RegisterMarkupRadioButton();
