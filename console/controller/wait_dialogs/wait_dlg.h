#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/dialog/dialog.h"

// The modal wait dialog of one long call (template 170): the busy animation beside a main text
// and a second text (markup; only a "~" of the caller's own text becomes a line break), no
// caption and no buttons. Its initialisation starts a worker thread that runs DoWork while a
// 100 ms timer calls OnTick; when DoWork returns, the dialog closes by itself. A close asked for
// while the work runs calls OnCloseRequest instead (which may make the work end); Enter and Esc
// do nothing. A dialog whose initialisation fails, or whose worker cannot be started, ends at
// once with the result kWorkFailed (its work never ran). An exception escaping DoWork is caught
// at the worker's edge, logged, and gives the same result.
//
// UI thread, except DoWork (the worker thread). A worker that still runs when the dialog goes is
// waited for: each subclass calls JoinWorker in its own destructor, before its members go. Not
// copyable.
class CWaitDlg : public ui::Dialog {
 public:
  static constexpr int kTemplateId = 170;
  static constexpr int kPictureId = 2006;
  static constexpr int kMainTextId = 1075;
  static constexpr int kSecondTextId = 2004;
  // The progress control that the subclasses move; template 170 has none, so the calls find no
  // window there.
  static constexpr int kProgressId = 1069;
  static constexpr uintptr_t kTickTimerId = 0;
  static constexpr uint32_t kTickMs = 100;
  // The result of work that raised an exception or never ran.
  static constexpr int kWorkFailed = -1;

  // `parent` may be null.
  explicit CWaitDlg(ui::Window* parent);
  ~CWaitDlg() override;

  // The texts shown (before DoModal).
  void SetMainText(std::string text) { mainText_ = std::move(text); }
  void SetSecondText(std::string text) { secondText_ = std::move(text); }
  // The work's result code, 0 before it returned.
  virtual int GetResult() const { return result_.load(); }
  // True when the result is not 0 (for a facade call: the command was not carried out).
  virtual bool HasFailed() const { return GetResult() != 0; }
  // Whether the work has returned.
  bool IsDone() const { return done_.load(); }
  // The modal run; it returns only once the work has ended too: a run ended from outside (as a
  // test's script cancels it) would otherwise leave the worker writing what the caller reads.
  // An exception out of the run (ui::Dialog::DoModal) is thrown once the work has ended too.
  int DoModal();
  // The flat frame's colour (wait_look.h).
  virtual ui::Color GetFrameColour(bool outer) const;
  // The markup now shown in control `id` (1075 or 2004).
  std::string GetShownMarkup(int id) const;

 protected:
  // A close was asked for while the work runs (UI thread).
  virtual void OnCloseRequest() = 0;
  // The dialog's work, on the worker thread; returns the result.
  virtual int DoWork() = 0;
  // Every 100 ms while the work runs (UI thread).
  virtual void OnTick() = 0;
  // Sets the progress control (UI thread).
  void SetProgress(int percent);
  // From the worker: the main text becomes `caption`, shown as it stands (escaped; a "~" stays
  // a "~"), once the dialog handles kCaptionMessage. The text travels under a lock.
  void ShowCaption(std::string caption);
  static constexpr uint32_t kCaptionMessage = ui::msg::kApp + 0x3E8;
  // The dialog ends with Cancel instead of OK once the work is over.
  void SetCancelled() { cancelled_ = true; }
  bool IsCancelled() const { return cancelled_; }

  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnClose() override;
  void OnTimer(uintptr_t timerId) override;
  // Waits for the worker thread when one was started.
  void JoinWorker();

 private:
  void RunWork();

  std::string mainText_;
  std::string secondText_;
  std::mutex captionLock_;
  std::string caption_;  // guarded by captionLock_
  std::thread worker_;
  std::atomic<bool> done_{false};
  bool cancelled_ = false;
  std::atomic<int> result_{0};
};

// Registers the wait dialogs' templates once: 170 (shared by every wait dialog of the console),
// 215 (the operation progress dialog) and 275 (the dialogs over a server-side wait), with their
// markup and picture controls. Any thread.
void RegisterWaitDialogTemplate();
