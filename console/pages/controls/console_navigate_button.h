#pragma once

#include <cstdint>

#include "platform/ui/controls/button.h"
#include "platform/ui/window/color.h"

// An arrow-style button made of one icon stretched over a solid background, in two variants
// (the storage tiles show one of each on white): the variant's icon, or its disabled icon while
// the button is disabled; pressing it does not change the picture. The pointer is a hand over
// it. The icons are loaded once per process. UI thread.
class CConsoleNavigateButton : public ui::Button {
 public:
  static constexpr uint32_t kIcons[2][2] = {{34121, 34122}, {34123, 34124}};  // enabled, disabled

  // A variant of 2 or more is variant 0.
  CConsoleNavigateButton(int variant, ui::Color background);

  // Creates the owner-drawn button.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style = 0);

  int variant() const { return variant_; }
  // The icon the button shows in `state` (ui::ods bits).
  uint32_t IconFor(uint32_t state) const;

  void DrawItem(ui::DrawItemInfo& item) override;

 private:
  int variant_;
  ui::Color background_;
};
