#include "console/controller/window_manager.h"

#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace {

WindowManager*& TheWindowManager() {
  static WindowManager* manager = nullptr;
  return manager;
}

}  // namespace

void WindowManager::RegisterWindow(ui::Window* window) {
  if (window != nullptr) windows_.push_back({window, window->handle()});
}

void WindowManager::UnregisterWindow(ui::Window* window) {
  std::erase_if(windows_, [window](const Entry& entry) { return entry.window == window; });
}

void WindowManager::CloseAllWindows() {
  for (const Entry& entry : windows_) {
    if (ui::Window::IsWindow(entry.handle)) ui::Window::Post(entry.handle, ui::msg::kClose);
  }
}

WindowManager& GetWindowManager() {
  WindowManager*& manager = TheWindowManager();
  if (manager == nullptr) manager = new WindowManager;
  return *manager;
}

void DestroyWindowManager() {
  delete TheWindowManager();
  TheWindowManager() = nullptr;
}
