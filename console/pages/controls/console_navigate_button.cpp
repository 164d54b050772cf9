/*
 * Paints an owner-drawn button: Create adds that style, so painting arrives at DrawItem, which
 * fills the background, lets IconFor choose an icon number from variant and state, and gets the
 * loaded image from Picture.
 */
#include "console/pages/controls/console_navigate_button.h"

#include "console/services/branding/resource_module.h"
#include "platform/ui/images/image.h"
#include "platform/ui/window/cursor.h"

namespace {

// The four pictures, loaded on first use and kept for the process.
const ui::Image& Picture(uint32_t icon) {
  static const ui::Image pictures[4] = {LoadAppIcon(34121, 0, 0), LoadAppIcon(34122, 0, 0), LoadAppIcon(34123, 0, 0),
                                        LoadAppIcon(34124, 0, 0)};
  // 34123 - 34121 = 2 selects the third picture. This relies on the numbers in kIcons being
  // consecutive and in the same order as the array.
  return pictures[icon - CConsoleNavigateButton::kIcons[0][0]];
}

}  // namespace

// Negative variants also become 0, which keeps the kIcons[variant_] index in range.
CConsoleNavigateButton::CConsoleNavigateButton(int variant, ui::Color background)
    : variant_(variant >= 2 || variant < 0 ? 0 : variant), background_(background) {}

bool CConsoleNavigateButton::Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style) {
  // The cursor is set only after this succeeds, as it needs the window.
  if (!ui::Button::Create(parent, id, "", rect, style | ui::cs::kOwnerDraw)) return false;
  ui::SetCursorShape(*this, ui::CursorShape::kHand);
  return true;
}

uint32_t CConsoleNavigateButton::IconFor(uint32_t state) const {
  // The pressed picture is the normal one.
  return kIcons[variant_][(state & ui::ods::kDisabled) != 0 ? 1 : 0];
}

void CConsoleNavigateButton::DrawItem(ui::DrawItemInfo& item) {
  if (item.surface == nullptr) return;
  item.surface->FillRect(item.rect, background_);
  const ui::Image& icon = Picture(IconFor(item.state));
  if (!icon.IsNull()) item.surface->DrawImage(icon, item.rect);
}
