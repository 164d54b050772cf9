#pragma once

// The dialog templates of the add-server-to-cluster wizard's pages, registered on the first
// call (later calls do nothing), and their control ids. Any thread.
void RegisterAddServerTemplates();

namespace add_server_template {
inline constexpr int kSelectCluster = 33992;
inline constexpr int kHostAddress = 33983;
inline constexpr int kAuthSettings = 33984;
inline constexpr int kNetworks = 33985;
inline constexpr int kFinish = 33994;
}  // namespace add_server_template

namespace add_server_id {
// Each page's one list or drop-down box.
inline constexpr int kList = 3347;
// Cluster selection.
inline constexpr int kNewClusterLabel = 33992;
inline constexpr int kNewClusterName = 33967;
// Server address.
inline constexpr int kAddressLabel = 33968;
inline constexpr int kPortLabel = 33969;
inline constexpr int kPort = 33971;
inline constexpr int kPortSpin = 33970;
// Authentication.
inline constexpr int kCredentialsGroup = 33973;
inline constexpr int kNameLabel = 3401;
inline constexpr int kName = 33974;
inline constexpr int kSecretLabel = 3402;
inline constexpr int kSecret = 33975;
inline constexpr int kMutualChap = 3338;
inline constexpr int kPeerNameLabel = 3403;
inline constexpr int kPeerName = 33976;
inline constexpr int kPeerSecretLabel = 33978;
inline constexpr int kPeerSecret = 33977;
inline constexpr int kSecureChannel = 3339;
// Networks.
inline constexpr int kNetworksList = 10001;
// Finish.
inline constexpr int kAddAnother = 33993;
inline constexpr int kFinishChoice = 33990;
}  // namespace add_server_id
