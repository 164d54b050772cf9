#pragma once

#include <functional>
#include <string>
#include <utility>

#include "foundation/delegates/function_wrapper.h"
#include "foundation/delegates/wd_result.h"
#include "foundation/memory/shared_ptr.h"

// One task that a wait dialog runs on its worker thread (Run); the UI thread reads the outcome
// after the worker has ended.
class WaitDlgDelegate {
 public:
  WaitDlgDelegate() = default;
  WaitDlgDelegate(const WaitDlgDelegate&) = delete;
  WaitDlgDelegate& operator=(const WaitDlgDelegate&) = delete;
  virtual ~WaitDlgDelegate() = default;
  virtual void Run() = 0;
  virtual WDResult GetResult() = 0;
  virtual bool IsSucceeded() = 0;
  // The caption the dialog shows while the task runs; empty unless a task names one.
  virtual std::string GetCaption() { return {}; }
};

// Runs one wrapped member function. Without a task it runs nothing and reports code 0.
class WD_SimpleTaskDelegate : public WaitDlgDelegate {
 public:
  explicit WD_SimpleTaskDelegate(const SharedPtr<FunctionWrapperBase>& task) : task_(task) {}
  void Run() override {
    if (task_.Get() != nullptr) task_->Call();
  }
  WDResult GetResult() override { return task_.Get() != nullptr ? task_->GetResult() : result_; }
  bool IsSucceeded() override { return GetResult().code == 0; }

 private:
  WDResult result_;
  SharedPtr<FunctionWrapperBase> task_;
};

// A function object with a caption (the generic wait dialog's AddDelegate). Run calls it; an
// empty function object raises std::bad_function_call. Always succeeds with code 0.
class DelegateWrapper : public WaitDlgDelegate {
 public:
  DelegateWrapper(std::function<void()> function, std::string caption)
      : function_(std::move(function)), caption_(std::move(caption)) {}
  void Run() override { function_(); }
  WDResult GetResult() override { return WDResult(); }
  bool IsSucceeded() override { return true; }
  std::string GetCaption() override { return caption_; }

 private:
  std::function<void()> function_;
  std::string caption_;
};
