/*
 * Guards one process-wide runner with a mutex and sends work through it, or runs the work directly
 * when it is empty.
 */
#include "console/wizards/context/wizard_work_runner.h"

#include <mutex>
#include <utility>

namespace {

std::mutex runnerLock;

WizardWorkRunner& Installed() {
  static WizardWorkRunner runner;
  return runner;
}

}  // namespace

void InstallWizardWorkRunner(WizardWorkRunner runner) {
  std::lock_guard<std::mutex> hold(runnerLock);
  Installed() = std::move(runner);
}

bool RunWizardWork(const std::function<void()>& work, ui::Window* parent) {
  WizardWorkRunner runner;
  {
    // Held only for the copy, so the work may itself call either function without deadlocking.
    std::lock_guard<std::mutex> hold(runnerLock);
    runner = Installed();
  }
  if (runner) return runner(work, parent);
  try {
    work();
  } catch (...) {
    return false;
  }
  return true;
}
