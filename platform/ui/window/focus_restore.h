#pragma once

// Giving the keyboard focus back to the window that had it before some work (modal dialogs,
// pop-ups) moved it elsewhere.

#include "platform/ui/window/messages.h"

namespace ui {

// Gives the keyboard focus to the window `handle` names and activates its top-level window;
// false (and nothing changes) when the window is gone, hidden or disabled. UI thread.
bool GiveFocusTo(WindowHandle handle);

// Remembers the window that has the focus when it is made (Window::Focused) and gives it the
// focus back when it goes, if that window still lives and can take it. UI thread; not copyable.
class ScopedFocusRestore {
 public:
  ScopedFocusRestore();
  ~ScopedFocusRestore();
  ScopedFocusRestore(const ScopedFocusRestore&) = delete;
  ScopedFocusRestore& operator=(const ScopedFocusRestore&) = delete;

  // The window remembered; 0 when none of ours had the focus.
  WindowHandle remembered() const { return remembered_; }

 private:
  WindowHandle remembered_;
};

}  // namespace ui
