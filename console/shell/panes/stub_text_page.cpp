/*
 * Paints a fixed text on a white ground and translates its caption from a key, once at
 * construction and again at each Localize. Painting uses neither the item nor the caption; SetItem
 * only records the item's host.
 */
#include "console/shell/panes/stub_text_page.h"

#include <utility>

#include "console/controller/snapin_item.h"
#include "console/shell/panes/pane_markup.h"
#include "platform/ui/painting/painter.h"

namespace {

constexpr ui::Argb kBackground = 0xFFFFFFFF;
constexpr ui::Argb kTextColour = 0xFF000000;

}  // namespace

// The caption is translated from the member, not from the parameter, which has been moved from by
// then; this relies on the key being declared before the caption.
StubTextPage::StubTextPage(int pageId, int windowId, std::string windowName, std::string captionKey)
    : pageId_(pageId), windowId_(windowId), windowName_(std::move(windowName)), captionKey_(std::move(captionKey)),
      caption_(TranslatePaneText(captionKey_)) {}

bool StubTextPage::Create(ui::Window* parent) {
  return ui::PaintedWindow::Create(parent, windowId_, windowName_, ui::Rect::FromSize(0, 0, 10, 10), ui::cs::kHidden);
}

void StubTextPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  // A null item leaves the host of the earlier one in place.
  if (item.Get() != nullptr) host_ = item->GetHostID();
}

void StubTextPage::Localize() { caption_ = TranslatePaneText(captionKey_); }

void StubTextPage::OnPaint(ui::Painter& painter) {
  const ui::Size size = GetClientSize();
  painter.FillRect(ui::RectF{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)},
                   ui::Brush::Solid(kBackground));
  const ui::FontSpec font;
  const ui::SizeF extent = painter.MeasureText(kText, font);
  // A text 40 wide starts at 200 + (100 - 40) / 2 = 230; one wider than 100 starts left of 200.
  const float left = kTextLeft + (kTextRight - kTextLeft - extent.width) / 2;
  painter.DrawText(kText, font, ui::PointF{left, static_cast<float>(kTextTop)}, kTextColour);
}
