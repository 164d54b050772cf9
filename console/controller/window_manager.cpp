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

void WindowManager::SetWizardOpen(ui::Window* wizard, bool open) {
  if (wizard == nullptr) return;
  std::erase_if(wizards_, [wizard](const Entry& entry) { return entry.window == wizard; });
  if (open) wizards_.push_back({wizard, wizard->handle()});
}

ui::Window* WindowManager::GetOpenWizard() const {
  if (wizards_.empty() || !ui::Window::IsWindow(wizards_.back().handle)) return nullptr;
  return wizards_.back().window;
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
