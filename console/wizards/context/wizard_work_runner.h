#pragma once

#include <functional>

namespace ui {
class Window;
}

// How a wizard's check runs slow work (a test of a remote host that may wait on the network):
// on a worker thread behind the console's wait dialog, which the application installs at start,
// since the wizards do not reach the shell. Without an installed runner the work runs on the
// calling thread. UI thread.
using WizardWorkRunner = std::function<bool(const std::function<void()>& work, ui::Window* parent)>;

// The runner from now on; an empty one takes the installed one away.
void InstallWizardWorkRunner(WizardWorkRunner runner);

// Runs `work` and returns when it is over: true when it ran to its end, false when the runner
// could not run it (another wait runs, no worker could be made) or it raised. `parent` may be
// null.
bool RunWizardWork(const std::function<void()>& work, ui::Window* parent);
