#pragma once

#include <map>
#include <string>

#include "console/wizards/cluster/storage_channels.h"
#include "foundation/memory/shared_ptr.h"

// What the clustered-storage creation sends one server ("node") of the storage: the target's
// alias and IQN, the files in the server's storage pool folder, the size, the device names,
// and the partner lists ("#p<index>=<value>" joined by ";", index 0 the node itself, k its
// k-th partner) of priorities, partner targets, channels and CHAP settings. The creation's
// worker makes and fills the records; the steps write in what the replies bring.
struct NodeDescription {
  std::string mirrorHeaderFile;
  std::string storageSize;  // MB, decimal
  std::string blockSize;
  std::string deviceName;         // "Duplane<number>"
  std::string storageDeviceName;  // from the storage device's reply
  std::string dataFile;
  std::string storageHeaderFile;
  std::string targetName;
  std::string targetAlias;
  std::string partnerTarget;
  std::string partnerTargetNames;
  std::string aclPartnerTargets;  // the other nodes' IQNs joined by "|" (three nodes only)
  std::string partnerInterfaces;
  std::string priorities;
  std::string serialId;
  std::string deviceId;  // from the mirrored device's reply
  std::string nodeType;  // nothing fills it: always sent empty
  InterfaceMap interfaces;
  std::string chapTypes = "#p1=none";
  std::string chapLogins = "#p1=";
  std::string chapPasswords = "#p1=";
  std::string mutualChapNames = "#p1=";
  std::string mutualChapSecrets = "#p1=";
  // Each partner's pair secret of the links ("#p<k>=<secret>"), which the creation makes and
  // gives both nodes of each pair; shown nowhere, wiped when the run ends.
  std::string linkSecrets;
};

// The records of one run by the server's display text (HostID::GetValueText).
using NodeDescriptionMap = std::map<std::string, SharedPtr<NodeDescription>>;
