/*
 * Derives the focus frame from the button's last layout, draws it when the button has content, and
 * ties the tag to a factory that makes a new button.
 */
#include "console/shell/panes/markup_radio_button.h"

#include <memory>

#include "platform/ui/markup/drawing_context.h"
#include "platform/ui/markup/element_registry.h"

std::optional<ui::Rect> MarkupRadioButton::FocusRectangle() const {
  if (content() == nullptr) return std::nullopt;
  const ui::Rect& box = bounds();
  // A button from 10 to 30 in height gets a frame from 13 to 26.
  return ui::Rect{box.left + kContentLeft, box.top + kFocusInsetTop, box.right, box.bottom - kFocusInsetBottom};
}

void MarkupRadioButton::DrawFocusVisual(ui::markup::DrawingContext& dc) const {
  if (const auto frame = FocusRectangle()) dc.DrawFocusRect(*frame);
}

void RegisterMarkupRadioButton() {
  // A tag registered once stays for the rest of the process.
  ui::markup::RegisterElementType(MarkupRadioButton::kTag,
                                  [] { return std::make_unique<MarkupRadioButton>(); });
}
