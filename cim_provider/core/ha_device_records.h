#pragma once

// The plain records the resource keeps beside its instance maps for mirrored devices, which the
// CIM model cannot carry: one descriptor per mirrored device (its volume, its device id, whether
// it is hidden from SMI-S clients, and the local target that holds it), and the partner nodes of
// one device with their channels, read from the server when an operation needs them. Values,
// copied member by member; whoever holds one owns it. No locking of their own.

#include <string>
#include <vector>

namespace cimple {

// One channel of a partner node, as the server's network interface object gives it.
class LUMIVANE_HAPartnerInterface {
 public:
  virtual ~LUMIVANE_HAPartnerInterface() = default;

  std::string IPAddress;
  std::string SubnetMask;
  std::string Port;
};

// One partner node of a mirrored device: its target for the device, the alias and id derived
// from that target's name, and its synchronisation channels followed by its heartbeat channels.
class LUMIVANE_HAPartner {
 public:
  virtual ~LUMIVANE_HAPartner() = default;

  // Sets TargetName, and TargetAlias and TargetID from it: the alias is the text after the
  // second "-" of the name, or the whole name when it holds fewer than two; the id is "ID_" +
  // the alias.
  void SetTargetName(const std::string& name);

  std::string TargetName;
  std::string TargetAlias;
  std::string TargetID;
  std::vector<LUMIVANE_HAPartnerInterface> Channels;
};

// One mirrored device of the server as the model serves it.
class LUMIVANE_HADeviceAndTargetDescriptor {
 public:
  virtual ~LUMIVANE_HADeviceAndTargetDescriptor() = default;

  std::string VolumeName;  // the device's EUI-64 identifier, the Name of its volume
  std::string DeviceID;
  bool Hidden = false;  // hidden from SMI-S clients: its primary target is no SPC
  std::string PrimaryTargetName;
  std::string PrimaryTargetID;
  std::string PrimaryTargetAlias;
};

}  // namespace cimple
