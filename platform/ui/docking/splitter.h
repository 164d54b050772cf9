#pragma once

// A splitter: two panes side by side (or one above the other) with a bar between them that the
// user drags; the bar's position is reported so that the owner can store it and set it again.

#include <functional>
#include <memory>

#include "platform/ui/window/window.h"

namespace ui {

// Child windows created with the splitter as parent become its panes, in order (the first two
// count); AdoptPanes makes two existing windows its panes instead. Dragging the bar shows a
// tracking bar (a dark band over the panes) and moves the panes only when the button is
// released; Esc during a drag removes the band, gives the focus back to the window that had it
// and leaves the panes as they were. UI thread.
class Splitter : public Window {
 public:
  Splitter();
  ~Splitter() override;

  // `vertical`: the panes are one above the other.
  bool Create(Window* parent, int id, const Rect& rect, bool vertical = false);

  // Makes `first` and `second` (windows of the splitter's parent) the panes, in the splitter's
  // place; they stay children of their parent, and go back to it when the splitter is destroyed.
  // The first pane keeps its extent when the splitter is resized; the second takes the change.
  // False before the splitter exists or when a pane has no window.
  bool AdoptPanes(Window* first, Window* second);

  // The bar's position: the first pane's extent in pixels. SetPosition keeps both panes
  // at least 0 pixels; false before the panes exist.
  int GetPosition() const;
  bool SetPosition(int pixels);
  // The bar's thickness in pixels (the gap between the panes).
  void SetBarThickness(int pixels);
  int GetBarThickness() const;
  // Bounds of a drag: the bar's centre stays at least `min_first` pixels from the start and
  // `min_second` from the end (when the two cross, `min_first` wins). A drop with the centre at
  // c gives the first pane c - thickness / 2 pixels. 0 and 0 by default.
  void SetDragBounds(int min_first, int min_second);

  // Called with the new position whenever the user moves the bar.
  void OnPositionChanged(std::function<void(int)> callback) { on_moved_ = std::move(callback); }

  // A drag in progress, and its tracking bar in the splitter's client pixels (empty when none).
  bool IsTracking() const;
  Rect TrackingBarRect() const;

  struct Drag;

 protected:
  void OnDestroy() override;

 private:
  std::function<void(int)> on_moved_;
  std::unique_ptr<Drag> drag_;
};

}  // namespace ui
