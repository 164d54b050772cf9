#pragma once

// The wait cursor: shown over every window of the program while work holds the UI thread.

namespace ui {

// Shows the wait cursor from construction to destruction. Nested ones stack: the cursor goes
// back to normal when the last one ends. UI thread, with the application running. Not copyable.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The same without a scope, for work that starts in one handler and ends in another: every
// BeginWaitCursor is ended by one EndWaitCursor (an end without a begin does nothing).
void BeginWaitCursor();
void EndWaitCursor();

// Whether the wait cursor is shown now.
bool IsWaitCursorShown();

}  // namespace ui
