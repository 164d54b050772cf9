// The full synchronisation of a mirrored device from its context menu: when every node is out of
// synchronisation the user chooses the source node first; an asynchronous source (or an
// asynchronous device) synchronises from a snapshot, after the user agreed to lose the newer
// ones. UI thread.
#pragma once

#include <map>
#include <string>
#include <vector>

class HostID;
class IDevice;

namespace GenericPluginExtensions::HA {

// A partner offered as the source: its target name, whether it is an asynchronous replica, and
// whether its change tracker is frozen on a mounted snapshot.
struct SyncSource {
  std::string targetName;
  bool asynchronous = false;
  bool frozenOnSnapshot = false;
};

// The sources offered when every node of the device is out of synchronisation (status 3) and the
// device has one or two partners, in partner order, each under the name the choice shows (an
// asynchronous partner's name carries the console's "(Asynchronous)" mark), so the chosen name
// leads back to its partner without reading the shown text. Empty otherwise.
std::vector<std::pair<std::string, SyncSource>> SyncSourcesToChoose(const IDevice& device);

// Runs the full synchronisation: the choice (when there is one), the questions, a snapshot
// mounted when needed, and one of "fullSyncImageWithHAPartner", "syncDuplanesFrom",
// "restoreHAPartnerNode" or "restoreCurrentHANode". Declining any question sends nothing.
void RunFullSynchronisation(const HostID& server, IDevice& device);

}  // namespace GenericPluginExtensions::HA
