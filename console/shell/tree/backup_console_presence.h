#pragma once

// Whether the console offers the backup product: its switch is on (IsBackupProductEnabled) and
// its console plug-in (module 5100) is loaded. The tree's backup branch and the Host menu's
// "Add Backup Host" entry follow it. UI thread.
bool IsBackupConsolePresent();
