#include "console/controller/operations/focus_restore.h"

#include "platform/ui/window/window.h"

CFocus::CFocus() : window_(ui::Window::Focused()) {}

CFocus::~CFocus() { Restore(); }

void CFocus::Restore() {
  if (window_ == 0) return;
  if (ui::Window* window = ui::Window::FromHandle(window_)) window->SetFocus();
  window_ = 0;
}
