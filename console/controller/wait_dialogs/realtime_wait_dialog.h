#pragma once

#include <atomic>

#include "control_client/logs/dialog_realtime.h"
#include "platform/ui/dialog/dialog.h"

class WaitWorker;

// What the two dialogs over a server-side wait share: the wait's progress callback, called on
// its worker thread and carried to the UI thread (state 0 shows the progress, any other state
// up to 4 closes the dialog, 1 after showing 100; higher states are ignored), and the cancel
// that asks the wait to stop. Shown modally on the UI thread from template 170; the wait starts
// when the dialog opens (a dialog without a wait, or whose wait does not start, ends at once). A
// subclass makes its wait, hands it to SetWait before DoModal and keeps it until the dialog is
// gone; the wait's destructor waits for its worker.
class RealtimeWaitDialog : public ui::Dialog, public IDialogRealtime {
 public:
  explicit RealtimeWaitDialog(ui::Window* parent);
  ~RealtimeWaitDialog() override;

  void OnProgress(int progress, unsigned state) override;
  // The wait's state: the final one once the dialog closed (kWaitFailed without a wait).
  int GetFinalState() const;

 protected:
  void SetWait(WaitWorker* wait) { wait_ = wait; }
  bool OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override;

 private:
  void Show(int progress, unsigned state);

  WaitWorker* wait_ = nullptr;
  std::atomic<bool> ended_{false};
};
