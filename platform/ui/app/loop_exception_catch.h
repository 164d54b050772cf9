#pragma once

// The catch a modal run of the toolkit's loop (a dialog's) holds around that loop: an
// exception that work run from the loop lets out (a handler of an event, work handed to the UI
// thread, a timer, the idle processing) stops at the loop's own delivery instead of passing
// through the toolkit's code, which would leave the loop's state behind (a dialog whose loop an
// exception had left ended the program when it went, SIGSEGV, the exception lost). The catch
// ends the run, and Rethrow, called by the code that ran the loop once it has returned, throws
// the exception again there, as if the run itself had thrown it.

#include <exception>
#include <functional>

namespace ui {

// UI thread. A catch takes what deliveries of its own loop let out: work nested below them
// (a further loop with a catch of its own, a send) is theirs, and code between the two (a
// handler that pumps the loop itself) sees the exception pass as it would anywhere else. The
// first exception is kept; one that comes after it, while the run ends, is dropped. Not
// copyable; catches nest, newest innermost.
class LoopExceptionCatch {
 public:
  // `end_run` ends the run when an exception has been caught (it must not throw).
  explicit LoopExceptionCatch(std::function<void()> end_run);
  ~LoopExceptionCatch();
  LoopExceptionCatch(const LoopExceptionCatch&) = delete;
  LoopExceptionCatch& operator=(const LoopExceptionCatch&) = delete;

  // Throws the exception caught, if any (once).
  void Rethrow();

  // For the deliveries (the UI layer's own): whether `error`, let out of a delivery, was taken
  // by the innermost catch, whose loop that delivery runs directly from; false leaves it to the
  // caller to throw again. Ends the run of the catch that takes it.
  static bool Take(std::exception_ptr error);

 private:
  std::function<void()> end_run_;
  int depth_;  // the deliveries under way when the catch was made
  std::exception_ptr caught_;
  LoopExceptionCatch* outer_;
};

}  // namespace ui
