#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "console/pages/controls/render_metrix.h"

namespace ui {
class Window;
}

// The layout cursor of the controls that wizard descriptions declare: each control creates its
// windows at (x, y) in the parent and moves the cursor down a line or right a column; the
// margins and gaps come from the metrics. A move past the limits of int32_t stops at them (a
// description may give any size). One context per layout pass, on the UI thread.
class ControlRenderContext {
 public:
  struct RenderBOUNDS {
    int32_t x = 0;
    int32_t right_margin = 0;
    int32_t y = 0;
  };
  // What PopBounds restores.
  enum PopKind : int { kRestoreAll = 0, kRestoreX = 1, kRestoreY = 2 };

  // Takes ownership of `metrics` (may be null: every position starts at 0).
  ControlRenderContext(RenderMetrix* metrics, ui::Window* parent);
  ControlRenderContext(const ControlRenderContext&) = delete;
  ControlRenderContext& operator=(const ControlRenderContext&) = delete;
  virtual ~ControlRenderContext() = default;

  // Ends the line: the same-line flag clears; a positive height moves y down by it, plus the
  // line spacing when `spacing`. `unused` is kept for the callers' argument order.
  void NextLine(int32_t height, int32_t unused, bool spacing);
  // Stays on the line: x moves right by the width and the control gap, and y returns to the
  // top of the saved bounds (which are popped).
  void NextColumn(int32_t width);
  void AdvanceY(int32_t amount);
  void AdvanceX(int32_t amount);
  void RaiseByGap();
  // Moves the cursor by exactly (dx, dy), without a gap (a control's own offsets); a move past
  // the limits of int32_t stops at them.
  void Offset(int32_t dx, int32_t dy);
  // Keeps `amount` more free at the right (a frame's inset).
  void GrowRightMargin(int32_t amount);
  void PushBounds();
  // Nothing on an empty stack; otherwise restores by `kind` (any other kind restores nothing)
  // and removes the top entry.
  void PopBounds(int kind);
  // The parent's client width less the right margin and x; never below 0.
  int32_t GetAvailableWidth() const;

  ui::Window* GetParent() const { return parent_; }
  ui::Window* GetContainer() const { return parent_; }
  const RenderMetrix* GetMetrics() const { return metrics_.get(); }
  bool IsSameLine() const { return same_line_; }
  int32_t x() const { return x_; }
  int32_t y() const { return y_; }
  int32_t right_margin() const { return right_margin_; }
  int32_t left_margin() const { return left_margin_; }

 private:
  int32_t Metric(int number) const { return metrics_ ? metrics_->Get(number) : 0; }

  std::unique_ptr<RenderMetrix> metrics_;
  ui::Window* parent_;
  std::vector<RenderBOUNDS> saved_;
  bool same_line_ = false;
  int32_t x_ = 0;
  int32_t right_margin_ = 0;
  int32_t y_ = 0;
  int32_t left_margin_ = 0;
};
