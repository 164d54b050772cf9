#pragma once

#include <cstdint>

// Gives the keyboard focus back, when it ends or on Restore, to the window that had it when the
// guard was made: an operation that opens dialogs (a wait, a question) leaves the user where
// they were. A window that has gone meanwhile gets nothing. UI thread only.
class CFocus {
 public:
  CFocus();
  virtual ~CFocus();
  CFocus(const CFocus&) = delete;
  CFocus& operator=(const CFocus&) = delete;

  // Gives the focus back now; later calls and the end do nothing.
  void Restore();

 private:
  std::uint64_t window_;   // 0: none, or given back
};
