#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "platform/ui/dialog/dialog.h"

// The modal wait dialog (template 170): two lines of text (a "~" breaks a line), a progress bar
// (control 1069, 0..100) and a worker thread that runs the subclass's Worker while a 100 ms
// timer calls OnTick. When the worker returns the bar is set to 100 and the dialog closes; a
// close asked for while the worker runs calls OnCancelWhileRunning instead, which should make
// the worker end. The worker's return value is the dialog's result.
//
// UI thread, except Worker (the worker thread). A worker that still runs when the dialog goes
// (a modal run ended from outside) is waited for: each subclass calls JoinWorker in its own
// destructor, before its members go. Not copyable.
class CWaitDlg : public ui::Dialog {
 public:
  static constexpr int kTemplateId = 170;
  static constexpr int kFirstTextId = 1075;
  static constexpr int kSecondTextId = 1076;
  static constexpr int kProgressId = 1069;
  static constexpr uintptr_t kTickTimerId = 1;
  static constexpr uint32_t kTickMs = 100;

  // The two mode values are kept for subclasses; `parent` may be null.
  CWaitDlg(int firstMode, int secondMode, ui::Window* parent);
  ~CWaitDlg() override;

  // The texts shown (before DoModal).
  void SetTexts(std::string first, std::string second);
  // The worker's return value, 0 before it returned.
  int GetResult() const { return result_.load(); }
  // True when the result is not 0 (for a facade call: the call failed).
  bool IsSuccess() const { return GetResult() != 0; }
  // Whether the worker has returned.
  bool IsDone() const { return done_.load(); }

 protected:
  // The dialog's work, on the worker thread.
  virtual int Worker() = 0;
  // Every 100 ms while the worker runs (UI thread).
  virtual void OnTick() {}
  // The user closed the dialog while the worker runs (UI thread).
  virtual void OnCancelWhileRunning() {}
  // Sets the progress bar (UI thread).
  void SetProgress(int percent);

  bool OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override;
  void OnTimer(uintptr_t timerId) override;
  int firstMode() const { return firstMode_; }
  int secondMode() const { return secondMode_; }
  // Waits for the worker thread when one was started.
  void JoinWorker();

 private:
  int firstMode_;
  int secondMode_;
  std::string firstText_;
  std::string secondText_;
  std::atomic<int> result_{0};
  std::atomic<bool> done_{false};
  std::thread worker_;
};

// Makes sure the wait dialogs' template is registered. Any thread.
void RegisterWaitDialogTemplate();
