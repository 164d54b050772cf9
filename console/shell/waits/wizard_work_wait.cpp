#include "console/shell/waits/wizard_work_wait.h"

#include <functional>

#include "console/controller/function_task.h"
#include "console/shell/waits/wait_async_dialog.h"
#include "console/wizards/context/wizard_work_runner.h"

void InstallWizardWorkWait() {
  InstallWizardWorkRunner([](const std::function<void()>& work, ui::Window* parent) {
    WaitAsyncDialog wait;
    // The work keeps its own outcome for its caller: the task always reports it completed.
    WaitAsyncDialog::SetFunctor(SharedPtr<Delegates::DelegateBase>(new FunctionTask(work)));
    return wait.Run(false, parent);
  });
}
