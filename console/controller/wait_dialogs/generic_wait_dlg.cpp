/*
 * Runs a list of task delegates on the wait dialog's worker thread and keeps the result of the
 * last one that ran. The list is filled first and then walked by DoWork without a lock, so it must
 * not change while the dialog runs; only the result is read and written under resultLock_.
 */
#include "console/controller/wait_dialogs/generic_wait_dlg.h"

#include <exception>
#include <utility>

#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "foundation/delegates/wait_dlg_delegate.h"

GenericWaitDlg::GenericWaitDlg(std::string text, ui::Window* parent) : CWaitDlg(parent) {
  SetMainText(std::move(text));
}

// Joined here because the worker uses tasks_ and result_, which are gone by the time the base
// class destructor runs.
GenericWaitDlg::~GenericWaitDlg() { JoinWorker(); }

void GenericWaitDlg::SetDelegate(const SharedPtr<WaitDlgDelegate>& task) {
  tasks_.clear();
  tasks_.push_back(task);
}

void GenericWaitDlg::AddDelegate(std::function<void()> function, std::string caption) {
  tasks_.push_back(SharedPtr<WaitDlgDelegate>(new DelegateWrapper(std::move(function), std::move(caption))));
}

void GenericWaitDlg::AppendDelegate(const SharedPtr<WaitDlgDelegate>& task) { tasks_.push_back(task); }

WDResult GenericWaitDlg::GetTaskResult() const {
  std::lock_guard<std::mutex> hold(resultLock_);
  return result_;
}

int GenericWaitDlg::DoWork() {
  for (const SharedPtr<WaitDlgDelegate>& task : tasks_) {
    // A null entry is skipped and leaves the result of the task before it in place.
    if (task.Get() == nullptr) continue;
    const std::string caption = task->GetCaption();
    if (!caption.empty()) ShowCaption(caption);
    bool succeeded;
    WDResult result;
    try {
      task->Run();
      result = task->GetResult();
      succeeded = task->IsSucceeded();
    } catch (const std::exception& error) {
      GetLogManager().LogError(0, "GenericWaitDlg::Worker>>a task raised: %s", error.what());
      result = WDResult(kRaisedCode,
                        GetLocalizationManager().GetText("IDS_ERR_MSG_FUNCTION_FAILED_DURING_EXECUTION"));
      succeeded = false;
    }
    {
      std::lock_guard<std::mutex> hold(resultLock_);
      result_ = result;
    }
    if (!succeeded) break;
  }
  // The work's own result is 0 even after a failed task; the failure shows only in GetTaskResult.
  return 0;
}
