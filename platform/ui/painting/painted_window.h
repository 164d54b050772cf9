#pragma once

// A child window that its subclass paints.

#include "platform/ui/controls/control.h"

namespace ui {

class Painter;

// A control whose every paint calls OnPaint with a painter over its client area; the area is
// not cleared first. Contract as Control; UI thread.
class PaintedWindow : public Control {
 public:
  PaintedWindow() = default;
  // Asks for a paint of the whole window (with the background erased, as the subclass draws it).
  void Invalidate();

 protected:
  virtual void OnPaint(Painter& painter) = 0;
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "LumivanePaintedWindow"; }

 private:
  friend class PaintedWidget;
};

}  // namespace ui
