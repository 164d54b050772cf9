#pragma once

// The dialog templates of the cluster creation wizard's and the clustered-storage wizard's
// pages, registered on the first call (later calls do nothing), with their control ids and the
// report control type their lists are made of. Any thread.
void RegisterClusterWizardTemplates();

namespace cluster_template {
// The cluster creation wizard.
inline constexpr int kClusterName = 33982;
inline constexpr int kClusterFinish = 33991;
// The clustered-storage wizard.
inline constexpr int kStorageName = 33987;
inline constexpr int kStorageOptions = 31890;
inline constexpr int kStorageServers = 33988;
inline constexpr int kStorageFinish = 33989;
}  // namespace cluster_template

namespace cluster_id {
// Cluster name page.
inline constexpr int kClusterNameLabel = 33966;
inline constexpr int kClusterName = 33967;
// Cluster finish page: the radio group.
inline constexpr int kAddServer = 33989;
inline constexpr int kKeepEmpty = 33990;
// Storage name page.
inline constexpr int kAliasLabel = 33981;
inline constexpr int kAlias = 33983;
inline constexpr int kSizeLabel = 33982;
inline constexpr int kSize = 33980;
inline constexpr int kSizeSpin = 33970;
inline constexpr int kUnit = 3347;
// Storage options page.
inline constexpr int kThick = 33990;
inline constexpr int kThin = 33993;
inline constexpr int kDeduplication = 3338;
// Storage servers page.
inline constexpr int kAvailableLabel = 34105;
inline constexpr int kAvailable = 33985;
inline constexpr int kChoose = 3363;
inline constexpr int kUnchoose = 1103;
inline constexpr int kChosenLabel = 33987;
inline constexpr int kChosen = 33986;
// Storage finish page.
inline constexpr int kTargetsHeader = 34106;
inline constexpr int kTargets = 33987;
}  // namespace cluster_id
