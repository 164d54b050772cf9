#pragma once

// The templates of a device's snapshot dialogs: the snapshot manager (SnapShotManagerDialog), the
// name and description of a new snapshot (SnapShotDescriptionDialog) and the statistics of a
// deduplicated device (DeviceStatisticsDialog). Each dialog's constructor registers them; the
// first call does it. Any thread.
void RegisterSnapshotDialogTemplates();

inline constexpr int kDeviceStatisticsTemplate = 4106;
