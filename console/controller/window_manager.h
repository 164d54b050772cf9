#pragma once

#include <cstddef>
#include <vector>

#include "platform/ui/window/messages.h"

namespace ui {
class Window;
}

// The registry of the console's open wizard and server dialog windows, so that all of them can
// be closed at once (when the connection to a server is lost). Each registration is one entry;
// the windows are not owned. A window registers once it exists (from its creation on); its
// handle is kept with it, so that a window destroyed without unregistering is passed over.
// UI thread only.
class WindowManager {
 public:
  WindowManager() = default;
  virtual ~WindowManager() = default;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  void RegisterWindow(ui::Window* window);
  // Removes every entry of `window`.
  void UnregisterWindow(ui::Window* window);
  // Posts a close to every registered window that still exists; does not wait.
  void CloseAllWindows();
  // Whether an XML wizard form is open (each form tells as it opens and closes); the open
  // wizard is the last one opened that is still open, so a loss can say which it is.
  void SetWizardOpen(ui::Window* wizard, bool open);
  bool IsWizardOpen() const { return !wizards_.empty(); }
  // The window of the open wizard; null when none is open or its window has gone.
  ui::Window* GetOpenWizard() const;
  std::size_t GetWindowCount() const { return windows_.size(); }

 private:
  struct Entry {
    ui::Window* window;
    ui::WindowHandle handle;
  };
  std::vector<Entry> windows_;
  std::vector<Entry> wizards_;
};

// The console's registry, created on first use; DestroyWindowManager deletes it at exit.
WindowManager& GetWindowManager();
void DestroyWindowManager();
