#pragma once

#include <atomic>

#include "control_client/logs/dialog_realtime.h"
#include "platform/ui/dialog/dialog.h"

class WaitWorker;

// What the two dialogs over a server-side wait share (template 275): the wait's progress
// callback, called on its worker thread and carried to the UI thread (state 0 moves the bar,
// any other state up to 4 closes the dialog, 1 after filling the bar; higher states are
// ignored), and Cancel (button, Esc, close box), which asks the wait to cancel and leaves the
// dialog open until the wait reports its end. A subclass makes its wait, hands it to SetWait
// before DoModal and keeps it until the dialog is gone; the wait's destructor waits for its
// worker. UI thread, except OnProgress.
class RealtimeWaitDialog : public ui::Dialog, public IDialogRealtime {
 public:
  static constexpr int kTemplateId = 275;
  static constexpr int kProgressId = 1143;

  explicit RealtimeWaitDialog(ui::Window* parent);
  ~RealtimeWaitDialog() override;

  // Starts the wait once the window exists and runs the dialog; the dialog's result, or -1 when
  // there is no wait or its thread cannot be started (nothing is shown then). When the run is
  // ended from outside while the wait goes on, the wait is asked to cancel and waited for, so
  // that its state is a final one when this returns.
  int DoModal();
  void OnProgress(int progress, unsigned state) override;
  // The wait's state (4 without a wait).
  int GetState() const;
  // The last position of the bar (also after the dialog closed).
  int GetShownProgress() const { return shownProgress_; }

 protected:
  void SetWait(WaitWorker* wait) { wait_ = wait; }
  // Moves the bar for a running wait's `progress` (UI thread); by default any value 0 to 100.
  virtual void ShowRunning(int progress);
  void SetBar(int position);

  bool OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}

 private:
  void Show(int progress, unsigned state);

  WaitWorker* wait_ = nullptr;
  bool started_ = false;
  int shownProgress_ = 0;
  std::atomic<bool> finished_{false};
};
