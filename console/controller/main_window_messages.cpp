#include "console/backup/model/main_window_messages.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "platform/ui/window/window.h"

bool PostToConsoleMainFrame(uint32_t message) {
  ConsoleFrontController* controller = GetFrontController();
  CMainFrame* frame = controller != nullptr ? controller->GetMainFrame() : nullptr;
  const ui::WindowHandle window = frame != nullptr ? frame->GetMainWindowHandle() : 0;
  return window != 0 && ui::Window::Post(window, message, 0, 0);
}
