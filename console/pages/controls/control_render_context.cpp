/*
 * Tracks where the next control goes while a page is laid out, starting from the margins that the
 * metrics give. Moves change x and y through one saturating sum, and a stack of saved bounds lets
 * a caller return to an earlier position or margin.
 */
#include "console/pages/controls/control_render_context.h"

#include <algorithm>
#include <cstdint>

#include "console/pages/controls/microsoft_wizard_render_metrix.h"
#include "platform/ui/window/window.h"

using Field = MicrosoftWizardRenderMetrix;

namespace {

int32_t HeldSum(int32_t value, int32_t amount) {
  // Adding in 64 bits avoids signed overflow: 2147483647 + 10 is held at 2147483647.
  const int64_t sum = static_cast<int64_t>(value) + amount;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

ControlRenderContext::ControlRenderContext(RenderMetrix* metrics, ui::Window* parent)
    : metrics_(metrics), parent_(parent) {
  x_ = left_margin_ = Metric(Field::kLeftMargin);
  right_margin_ = Metric(Field::kRightMargin);
  y_ = Metric(Field::kTopMargin);
}

void ControlRenderContext::NextLine(int32_t height, int32_t, bool spacing) {
  same_line_ = false;
  // With y at 20, a height of 14 and a line spacing of 6, y becomes 40. x is not touched here; it
  // returns through PopBounds.
  if (height > 0) y_ = HeldSum(HeldSum(y_, height), spacing ? Metric(Field::kLineSpacing) : 0);
}

void ControlRenderContext::NextColumn(int32_t width) {
  same_line_ = true;
  x_ = HeldSum(HeldSum(x_, width), Metric(Field::kControlGap));
  // Only y comes back, so the x just advanced survives; the entry's own x and right margin are
  // dropped with it.
  PopBounds(kRestoreY);
}

void ControlRenderContext::AdvanceY(int32_t amount) {
  y_ = HeldSum(HeldSum(y_, amount), Metric(Field::kSmallVerticalGap));
}

void ControlRenderContext::AdvanceX(int32_t amount) {
  x_ = HeldSum(HeldSum(x_, amount), Metric(Field::kSmallHorizontalGap));
}

void ControlRenderContext::RaiseByGap() { y_ = HeldSum(y_, -Metric(Field::kControlGap)); }

void ControlRenderContext::Offset(int32_t dx, int32_t dy) {
  x_ = HeldSum(x_, dx);
  y_ = HeldSum(y_, dy);
}

void ControlRenderContext::GrowRightMargin(int32_t amount) {
  // Undone by a PopBounds that restores x, because the right margin is saved and restored with it.
  right_margin_ = HeldSum(right_margin_, amount);
}

void ControlRenderContext::PushBounds() { saved_.push_back({x_, right_margin_, y_}); }

void ControlRenderContext::PopBounds(int kind) {
  if (saved_.empty()) return;
  const RenderBOUNDS top = saved_.back();
  saved_.pop_back();
  if (kind == kRestoreAll || kind == kRestoreX) {
    x_ = top.x;
    right_margin_ = top.right_margin;
  }
  if (kind == kRestoreAll || kind == kRestoreY) y_ = top.y;
}

int32_t ControlRenderContext::GetAvailableWidth() const {
  const int64_t width = parent_ != nullptr ? parent_->GetClientSize().width : 0;
  // The 64-bit width keeps the subtraction from overflowing. A client width of 500 with margin 10
  // and x 30 leaves 460; x at 600 gives 0.
  return static_cast<int32_t>(
      std::clamp<int64_t>(width - right_margin_ - x_, 0, INT32_MAX));
}
