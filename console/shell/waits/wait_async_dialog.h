#pragma once

#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"

namespace Delegates {
class DelegateBase;
}
namespace ui {
class Window;
}

// Runs one functor on a worker thread behind the progress watcher (bar or busy animation),
// through a task manager session: its caption is the text ("Waiting..." when empty), the bar
// fills and stays a second on success, and the dialog closes when the functor is over. A functor
// that reports its operation not completed gives 14109 with its error text and no message; one
// that raises gives kRaisedCode with "Function failed during Execution", shows the error notice
// "Error code %u" (when the dialog is shown) and makes Run answer false.
//
// The functor set by SetFunctor is the process's current one until the next Run ends, so each
// functor runs at most once. UI thread; one Run at a time. Callers read the outcome from the
// functor itself.
class WaitAsyncDialog {
 public:
  // The outcome of a functor that raised: the code the language's own exceptions carry.
  static constexpr int32_t kRaisedCode = static_cast<int32_t>(0xE06D7363u);

  WaitAsyncDialog() = default;
  WaitAsyncDialog(const WaitAsyncDialog&) = delete;
  WaitAsyncDialog& operator=(const WaitAsyncDialog&) = delete;

  // Makes `functor` the process's current functor and returns it.
  static SharedPtr<Delegates::DelegateBase> SetFunctor(const SharedPtr<Delegates::DelegateBase>& functor);
  // Runs the current functor and returns when it is over: false when there is none, another run
  // is in progress, its worker cannot be made, or it raised; true otherwise. `parent` may be null.
  bool Run(bool showProgressBar, ui::Window* parent);
  // Whether the next Run shows the progress watcher (true again after every Run).
  void SetShowDialog(bool show) { showDialog_ = show; }

  // The last run's error text and code.
  const std::string& GetErrorText() const { return errorText_; }
  uint32_t GetErrorCode() const { return errorCode_; }

 private:
  bool showDialog_ = true;
  std::string errorText_;
  uint32_t errorCode_ = 0;
};
