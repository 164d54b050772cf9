#pragma once

// Installs the runner of the wizards' slow checks (InstallWizardWorkRunner): each runs on a
// worker thread behind the console's wait dialog (WaitAsyncDialog, without its bar), whose loop
// serves the window meanwhile. Once, at start; UI thread.
void InstallWizardWorkWait();
