#include "console/shell/waits/wizard_work_wait.h"

#include <functional>
#include <string>
#include <utility>

#include "console/shell/waits/wait_async_dialog.h"
#include "console/wizards/context/wizard_work_runner.h"
#include "foundation/delegates/delegate_base.h"

namespace {

// The work as the wait dialog's functor: it always reports its operation completed, since the
// work keeps its own outcome for its caller.
class WorkFunctor : public Delegates::DelegateBase {
 public:
  explicit WorkFunctor(std::function<void()> work) : work_(std::move(work)) {}
  void Invoke() override { work_(); }
  bool IsSucceeded() override { return true; }
  std::string GetErrorText() override { return {}; }

 private:
  std::function<void()> work_;
};

}  // namespace

void InstallWizardWorkWait() {
  InstallWizardWorkRunner([](const std::function<void()>& work, ui::Window* parent) {
    WaitAsyncDialog wait;
    WaitAsyncDialog::SetFunctor(SharedPtr<Delegates::DelegateBase>(new WorkFunctor(work)));
    return wait.Run(false, parent);
  });
}
