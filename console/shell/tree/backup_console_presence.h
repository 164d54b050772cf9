#pragma once

// Whether the console offers the backup product's commands: its switch is on
// (IsBackupProductEnabled) and its console plug-in (module 5100) is loaded. The command bars'
// backup commands and the Host menu's "Add Backup Host" entry follow it; the tree's backup
// branch follows the switch alone. UI thread.
bool IsBackupConsolePresent();
