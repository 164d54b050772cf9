#pragma once

#include <mutex>
#include <string>

#include "console/controller/operations/async_operation_controller.h"
#include "platform/ui/dialog/dialog.h"

// A wait dialog for an operation of open length (template 170): the busy animation and the text,
// no buttons; Enter and Esc do nothing. It closes when told the outcome (Complete, Cancelled,
// Failed with two texts, or SetCompleted as Complete), from any thread; an outcome that arrives
// before the window is visible closes it as soon as it shows. The progress is ignored.
class CWaitDialogUnknownTime : public ui::Dialog, public IAsyncOperationController {
 public:
  // The outcome states.
  static constexpr int kCompleted = 1;
  static constexpr int kFailed = 3;
  static constexpr int kCancelled = 5;

  // `ignored` is kept for callers that hand one; `parent` may be null.
  CWaitDialogUnknownTime(std::string text, int ignored, ui::Window* parent);
  ~CWaitDialogUnknownTime() override;

  void Complete();
  void Cancelled();
  void Failed(std::string text, std::string details);
  void SetProgress(int) override {}
  void SetCompleted() override { Complete(); }

  int GetState() const;
  std::string GetFailureText() const;
  std::string GetFailureDetails() const;
  // The markup now shown.
  std::string GetShownMarkup() const;

 protected:
  bool OnInitDialog() override;
  void OnShowWindow(bool shown) override;
  void OnClose() override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  // Sets the outcome once and closes a shown dialog. Called with lock_ held.
  void Finish(int state);

  std::string text_;
  mutable std::mutex lock_;  // guards the members below
  bool shown_ = false;
  bool finished_ = false;
  int state_ = kCompleted;
  std::string failureText_;
  std::string failureDetails_;
};
