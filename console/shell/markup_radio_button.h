#pragma once

#include "platform/ui/markup/controls.h"

// The console's radio button of markup texts, named "RadioButtonEx" in markup: a markup radio
// button under the console's own tag, so that pages can tell their choices from the kit's.
class MarkupRadioButton : public ui::markup::RadioButton {
 public:
  static constexpr const char* kTag = "RadioButtonEx";
  MarkupRadioButton() : ui::markup::RadioButton(kTag) {}
};

// Registers the tag with the markup parser; later calls change nothing. UI thread, before the
// first markup that uses it is parsed.
void RegisterMarkupRadioButton();
