#pragma once

#include <memory>
#include <vector>

#include "console/controller/wait_dialog.h"

namespace ui {
class Window;
}

// Runs a WaitDialog modally from a thread of its own, so that the thread that starts it can go
// on with its blocking work, and ends it on Stop. A Start while a dialog is shown (or about to
// be shown) ends that one (result kReplacedResult) before the new one opens, and a Stop after
// that Start ends the new one only. The dialog is handed between the runner and the stopping
// thread under the runner's lock, and a Stop that comes before the runner has made its dialog
// ends that dialog as soon as it exists.
//
// Start, Stop and the destructor may be called from any thread but the UI thread's modal runs
// happen on the UI thread (the runner waits for them); one owner. Not copyable.
class WaitDialogThread {
 public:
  // End codes of a runner: 0 after a normal run, kCannotCreate when the dialog could not be
  // made, kCannotRun (the resource's missing template) when it could not run.
  static constexpr int kCannotCreate = 31;
  static constexpr int kCannotRun = 1814;
  // The result of a dialog ended by the next Start.
  static constexpr int kReplacedResult = 3;

  WaitDialogThread(int templateId, int textId, int pictureId, unsigned animationId,
                   int cancelLabelId, int cancelButtonId, std::string title, std::string text,
                   bool allowCancel, ui::Window* parent);
  // Ends a dialog still shown and waits for the runners; on the UI thread it serves their modal
  // runs meanwhile, so that they can end. Called from inside its dialog's own modal run (a
  // handler of that run), it cannot wait for a run that ends only after it returns: the runners
  // then end by themselves once the run is over.
  ~WaitDialogThread();
  WaitDialogThread(const WaitDialogThread&) = delete;
  WaitDialogThread& operator=(const WaitDialogThread&) = delete;

  // Starts a runner; 0, or kCannotCreate when its thread cannot be made.
  int Start();
  // Ends the shown dialog (or the one a started runner is about to show) with result 0; false
  // when there is none.
  bool Stop();
  // The shown dialog's window, 0 when none is shown.
  ui::WindowHandle GetDialogWindow() const;
  // The results of the finished modal runs, and the runners' end codes, in order.
  std::vector<int> GetRunResults() const;
  std::vector<int> GetEndCodes() const;

 private:
  // What the runners share with their owner; it outlives the owner while a runner needs it.
  struct State;
  std::shared_ptr<State> state_;
};
