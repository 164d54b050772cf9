#pragma once

// A scrolling view: a window whose content is larger than its client area, scrolled by its
// scroll bars (and the mouse wheel) over a total size that its owner sets. The console's pages
// that hold more than fits are such views.

#include <memory>

#include "platform/ui/window/window.h"

namespace ui {

// Contract as Window. Child windows are placed in client coordinates, as in any window;
// scrolling moves them (a child at client y 400 sits at 100 once the view is scrolled down by
// 300). The scroll bars show only while the total size exceeds the client area; the position
// always stays within 0 and the total size less the shown part. UI thread.
class ScrollView : public Window {
 public:
  ScrollView();
  ~ScrollView() override;

  // The content's total size in pixels; a page step of a tenth of it and a line step of a tenth
  // of a page unless given (each at least 1).
  void SetScrollSizes(Size total, Size page = {}, Size line = {});
  Size GetTotalSize() const;
  // The content's point shown at the client area's top-left corner.
  Point GetScrollPosition() const;
  void ScrollToPosition(Point position);
  // The part of the client area that shows content (without the scroll bars).
  Size GetViewSize() const;

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  // Lays the scroll bars out for the new size; pages that override it call it first.
  void OnSize(int width, int height) override;

 private:
  void Layout();
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace ui
