#pragma once

#include <optional>
#include <string>
#include <vector>

class HANodesDescription;
class HostID;

// The control addresses of a mirrored device's partners as its server reports them
// ("cmdGetOwnAndPartnersControlInterfaces"): for its i-th partner the reply's elements
// "PartnerNodeHostName<i>", "PartnerNodePort<i>" and "PartnerNodeNetInterfaces<i>", each unset
// when the reply lacks it.
struct PartnerControlInterface {
  std::optional<std::string> hostName;
  std::optional<std::string> port;
  std::optional<std::string> interfaces;
  bool operator==(const PartnerControlInterface&) const = default;
};
using PartnerControlInterfaces = std::vector<PartnerControlInterface>;

// Asks `server` on its main connection for the device's partners' control addresses and reads
// the first `partners` of them; none when the command did not get through or was refused. Any
// thread; blocks for the exchange.
std::optional<PartnerControlInterfaces> FetchPartnerControlInterfaces(const HostID& server,
                                                                      const std::string& deviceId,
                                                                      size_t partners);

// Gives the partners of `model` (node "2" upwards) their "control_port" and "control_interfaces":
// an entry that names a host goes to the partner of that "host_name" (case ignored): the one at
// its position when that one has it, else the first other one not given an entry yet, none when
// no partner has it; an entry without a name goes to the partner at its position (the i-th to
// node i + 1). Each partner takes one entry. An entry without a port sets neither; one without
// addresses sets the port alone.
void StorePartnerControlInterfaces(const PartnerControlInterfaces& reported, HANodesDescription& model);
