// The targets of the end-to-end tests on a storage node: its demo target, open to every
// initiator, and two more over the same demo device, one that requires CHAP and one that also
// proves itself to the initiator (mutual CHAP), kept in the node's data folder.
#pragma once

#include <string>

namespace initiator::e2e {

inline constexpr char kChapTarget[] = "iqn.2026-12.local.lumivane:e2e-chap";
inline constexpr char kMutualTarget[] = "iqn.2026-12.local.lumivane:e2e-mutual";
inline constexpr char kChapName[] = "partner-node";
inline constexpr char kChapSecret[] = "partner-secret-12";
inline constexpr char kTargetChapName[] = "node-target";
inline constexpr char kTargetChapSecret[] = "node-target-secret-34";

// Adds both targets to the data folder of a stopped node whose demo target exists. False with
// `error` naming what failed.
bool AddSecuredTargets(const std::string& data_folder, const std::string& demo_target, std::string* error);

}  // namespace initiator::e2e
