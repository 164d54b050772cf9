#pragma once

// The templates of the replication dialogs: the source choice of a synchronisation
// (SynchronizeDialog), the replication partners (ReplicationManagerDialog), the replication
// interfaces (ReplicationInterfacesDialog) and a new interface (ModifyNetworkInterfaceDialog). Each dialog's constructor registers them; the first
// call does it. Any thread.
void RegisterReplicationDialogTemplates();

inline constexpr int kReplicationManagerTemplate = 33832;
inline constexpr int kReplicationInterfacesTemplate = 33952;
inline constexpr int kModifyNetworkInterfaceTemplate = 33942;
