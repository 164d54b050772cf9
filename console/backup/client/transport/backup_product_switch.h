#pragma once

// The switch of the whole backup product in this console: the installation setting
// "BackupProduct" (console.settings) set to 1, "yes", "on" or "true" turns it on; absent or any
// other value leaves it off. The shell drops the backup commands while it is off and the
// transport's start-up hook binds no library. Any thread.
bool IsBackupProductEnabled();
