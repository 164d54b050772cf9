#include "console/controller/task_manager.h"

#include <exception>

#include "console/controller/wait_dialogs/wait_dlg.h"

namespace {

// The wait dialog of one batch: its worker invokes the delegates in order.
class BatchWaitDialog : public CWaitDlg {
 public:
  BatchWaitDialog(TaskManagerSession& session, ui::Window* parent)
      : CWaitDlg(0, 0, parent), session_(session) {
    SetTexts(session.GetFirstText(), session.GetSecondText());
  }
  ~BatchWaitDialog() override { JoinWorker(); }

 protected:
  int Worker() override {
    for (const SharedPtr<Delegates::DelegateBase>& delegate : session_.GetDelegates()) {
      if (delegate.Get() == nullptr) continue;
      try {
        delegate->Invoke();
      } catch (const std::exception& error) {
        session_.AddError(delegate->GetName() + ": " + error.what());
      } catch (...) {
        session_.AddError(delegate->GetName() + ": unknown exception");
      }
    }
    return 0;
  }

 private:
  TaskManagerSession& session_;
};

}  // namespace

bool TaskManager::Run(TaskManagerSession& session, ui::Window* parent) {
  if (busy_.exchange(true)) return false;
  {
    BatchWaitDialog dialog(session, parent);
    dialog.DoModal();
  }
  busy_.store(false);
  return true;
}

TaskManager& GetTaskManager() {
  static TaskManager manager;
  return manager;
}
