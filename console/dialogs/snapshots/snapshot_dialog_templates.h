#pragma once

// The templates of a device's snapshot dialogs: the snapshot manager (SnapShotManagerDialog) and
// the name and description of a new snapshot (SnapShotDescriptionDialog). Each dialog's
// constructor registers them; the first call does it. Any thread.
void RegisterSnapshotDialogTemplates();
