#pragma once

// A splitter: two panes side by side (or one above the other) with a bar between them that the
// user drags; the bar's position is reported so that the owner can store it and set it again.

#include <functional>

#include "platform/ui/window/window.h"

namespace ui {

// Child windows created with the splitter as parent become its panes, in order (the first two
// count). UI thread.
class Splitter : public Window {
 public:
  Splitter() = default;
  ~Splitter() override;

  // `vertical`: the panes are one above the other.
  bool Create(Window* parent, int id, const Rect& rect, bool vertical = false);

  // The bar's position: the first pane's extent in pixels. SetPosition keeps both panes
  // at least 0 pixels; false before the panes exist.
  int GetPosition() const;
  bool SetPosition(int pixels);
  // Called with the new position whenever the user moves the bar.
  void OnPositionChanged(std::function<void(int)> callback) { on_moved_ = std::move(callback); }

 private:
  std::function<void(int)> on_moved_;
};

}  // namespace ui
