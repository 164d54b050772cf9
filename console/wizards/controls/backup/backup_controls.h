#pragma once

// Hands the control factory the backup product's wizard controls of this folder
// ("archivesList", "machinesList"), so that the backup plug-in's wizard descriptions that
// declare them get them. Idempotent; user-interface thread, at start.
void InstallBackupControls();
