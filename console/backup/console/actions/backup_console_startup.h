#pragma once

#include <functional>
#include <memory>

class BackupConsole;
class ConsoleFrontController;

// Installs the backup console as the running console uses it, with the backup wizard controls
// in the control factory: the login dialog asks for a
// server's login, the reachability test is one ICMP echo (an address whose reachability cannot
// be told is tried), the add-server dialog in backup mode adds and logs in to the servers it
// gives, and once a server is connected the storage refresh task (id 4, every 300 s) is
// registered with the scheduler and `startJobs` starts the job refresh. UI thread, at start-up.
std::shared_ptr<BackupConsole> InstallBackupConsoleAtStartup(ConsoleFrontController& controller,
                                                             std::function<void()> startJobs);
