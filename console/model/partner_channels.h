#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class Device;
class HostID;
class IConnection;
class IDevice;

// One synchronisation or heartbeat channel of a mirrored device toward one partner, as the
// device's "ha_partner_node<N>_sync_channels" and "..._heartbeat_channels" list it
// ("address$port$priority" entries joined by ";"). A plain value.
struct PartnerChannel {
  static constexpr int kSync = 1;
  static constexpr int kHeartbeat = 2;

  std::string address;
  std::string port;
  int type = kSync;
  std::string priority;
  // The number of "$" parts of its entry: three for a well-formed one, more for an entry whose
  // parts after the third are not read.
  size_t parts = 3;
  bool operator==(const PartnerChannel&) const = default;
};

// One partner node: its target name and its channels, the synchronisation channels first.
struct PartnerNodeChannels {
  std::string targetName;
  std::vector<PartnerChannel> channels;
  bool operator==(const PartnerNodeChannels&) const = default;
};

// The partners 1 to "ha_partner_nodes_count" (0 when not a number; never more partners than
// the device has parameters). Entries "Empty" (any case) stand for no channel; an entry of
// fewer than three "$" parts is no channel either. Pure; any thread.
std::vector<PartnerNodeChannels> ReadPartnerChannels(const IDevice& device);

// The mirrored device `deviceId` as the server describes it now (GetDeviceInfo): the last
// device of a known type in the reply; empty when the command fails, its reply is not OK or
// holds no such device. Blocks the calling thread for the exchange.
SharedPtr<Device> ReadDeviceInfo(const HostID& server, const std::string& deviceId, const IConnection* connection);
