#include "console/shell/waits/wait_async_dialog.h"

#include <mutex>
#include <utility>

#include "console/controller/task_manager.h"
#include "foundation/delegates/delegate_base.h"
#include "platform/ui/app/wait_cursor.h"

namespace {

std::mutex currentLock;
SharedPtr<Delegates::DelegateBase>& Current() {
  static SharedPtr<Delegates::DelegateBase> functor;
  return functor;
}

SharedPtr<Delegates::DelegateBase> TakeCurrent() {
  std::lock_guard<std::mutex> hold(currentLock);
  SharedPtr<Delegates::DelegateBase> functor = Current();
  Current() = SharedPtr<Delegates::DelegateBase>();
  return functor;
}

}  // namespace

SharedPtr<Delegates::DelegateBase> WaitAsyncDialog::SetFunctor(
    const SharedPtr<Delegates::DelegateBase>& functor) {
  std::lock_guard<std::mutex> hold(currentLock);
  Current() = functor;
  return functor;
}

bool WaitAsyncDialog::Run(bool showProgressBar, ui::Window* parent) {
  ui::WaitCursor waitCursor;
  const bool showDialog = std::exchange(showDialog_, true);
  if (GetTaskManager().IsBusy()) return false;
  const SharedPtr<Delegates::DelegateBase> functor = TakeCurrent();
  if (functor.Get() == nullptr) return false;
  SharedPtr<TaskManagerSession> session = GetTaskManager().CreateSession();
  session->AddTask(functor);
  session->SetShowProgress(showDialog);
  session->SetRaisedCode(kRaisedCode);
  if (!GetTaskManager().RunSession(session, showProgressBar, parent)) return false;
  const int32_t code = session->GetResultCode();
  errorCode_ = static_cast<uint32_t>(code);
  if (code != TaskManagerSession::kSucceeded) errorText_ = session->GetErrorText();
  return session->GetRunResult();
}
