#pragma once

#include <atomic>
#include <string>

#include "console/controller/operations/async_operation_controller.h"
#include "platform/ui/dialog/dialog.h"

// The dialog the controller shows while an asynchronous console operation runs: template 215
// with a bar (show percent) or template 170 with the busy animation, the operation's text as
// markup (only a "~" of the caller's own text breaks a line), refreshed once a second from what
// the operation reported. It closes itself on the first tick after SetCompleted (without percent
// after a half-second pause with the animation stopped); Esc and the close box do nothing
// before that, Enter ends it at once (its caller then waits for the operation without it).
//
// SetProgress and SetCompleted from any thread (they only store values); everything else on
// the UI thread.
class OperationProgressDialog : public ui::Dialog, public IAsyncOperationController {
 public:
  static constexpr int kPercentTemplateId = 215;
  static constexpr int kProgressId = 1069;
  static constexpr int kTextId = 1075;
  static constexpr int kPictureId = 2006;
  static constexpr uintptr_t kRefreshTimerId = 7001;
  static constexpr uint32_t kRefreshMs = 1000;
  static constexpr uint32_t kClosingPauseMs = 500;

  // `context` is kept and not used.
  OperationProgressDialog(std::string text, bool showPercent, bool allowCancel,
                          std::string caption, ui::Window* parent, void* context = nullptr);
  ~OperationProgressDialog() override;

  void SetProgress(int percent) override { progress_.store(percent); }
  void SetCompleted() override;
  bool IsCompleted() const { return completed_.load(); }
  // The markup now shown.
  std::string GetShownMarkup() const;

 protected:
  bool OnInitDialog() override;
  void OnTimer(uintptr_t timerId) override;
  void OnCancel() override;

 private:
  void Refresh();

  std::atomic<int> progress_{0};
  std::string text_;
  std::string caption_;
  std::atomic<bool> completed_{false};
  bool showPercent_;
  bool allowCancel_;
  void* context_;
};
