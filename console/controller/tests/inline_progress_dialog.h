// A progress dialog that, while its session runs, lets the test act as a user would: it runs
// `during` in place of the dialog's modal loop, then lets the session's worker begin.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "console/controller/task_manager.h"

class InlineProgressDialog : public TaskProgressDialog {
 public:
  explicit InlineProgressDialog(std::function<void()> during) : during_(std::move(during)) {}
  int DoModal() override {
    during_();
    GetTaskManager().GetCurrentSession()->ResumeWorker();
    return 0;
  }
  void SetText(const std::string&) override {}
  ui::WindowHandle GetWindowHandle() const override { return 0; }

 private:
  std::function<void()> during_;
};
