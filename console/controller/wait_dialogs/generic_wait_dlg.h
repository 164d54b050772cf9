#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "console/controller/wait_dialogs/wait_dlg.h"
#include "foundation/delegates/wd_result.h"
#include "foundation/memory/shared_ptr.h"

class WaitDlgDelegate;

// The console's small wait dialog over a list of task delegates (template 170): its worker runs
// them in order, shows each non-empty caption as the text (as it stands: a "~" of a caption stays
// a "~"), and stops at the first that does not report success; the dialog closes when the worker
// is done, never through Enter or Esc. The task result is the last delegate's that ran (code 0
// and an empty text when none ran); a delegate that raises gives kRaisedCode with "Function
// failed during Execution" and stops the list.
//
// Filled and shown on the UI thread; the delegates run on the worker; the task result is read
// after DoModal. The dialog owns its delegates.
class GenericWaitDlg : public CWaitDlg {
 public:
  static constexpr int32_t kRaisedCode = -1;

  // `text` ("~" breaks a line) is the first text shown; `parent` may be null.
  GenericWaitDlg(std::string text, ui::Window* parent);
  ~GenericWaitDlg() override;

  // Empties the list and appends `task`.
  virtual void SetDelegate(const SharedPtr<WaitDlgDelegate>& task);
  // Appends a delegate that calls `function` (an empty one raises) with `caption`.
  virtual void AddDelegate(std::function<void()> function, std::string caption);
  virtual void AppendDelegate(const SharedPtr<WaitDlgDelegate>& task);
  // The last delegate's result, read after DoModal.
  WDResult GetTaskResult() const;

 protected:
  int DoWork() override;
  void OnTick() override {}
  void OnCloseRequest() override {}

 private:
  std::vector<SharedPtr<WaitDlgDelegate>> tasks_;
  mutable std::mutex resultLock_;
  WDResult result_;  // guarded by resultLock_
};
