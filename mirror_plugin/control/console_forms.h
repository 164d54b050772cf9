// The console's forms of three requests whose values the plug-in's own forms spell otherwise:
// "ChangePartnerInterface" (an interface change for each channel), "AddPartner" with the
// partner's host, port and interfaces, and "CreateHeader" with the node lists under the
// console's names. Each becomes the plug-in's request, or several, with owned values. Stateless;
// any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {

using OwnedPairs = std::vector<std::pair<std::string, std::string>>;

// What a console form stands for: the plug-in's requests to run in order, or, when the form
// cannot be read as it stands, the request it answers for and the "Failed: ..." text it is
// refused with (nothing runs then).
struct ConsoleForm {
  std::vector<OwnedPairs> requests;
  std::string refusedRequest;
  std::string refusal;
};

// The plug-in's requests that the console's form in `pairs` stands for, in the order to run
// them; nullopt when `pairs` is no such form (the plug-in's own forms are left alone):
// - "ChangePartnerInterface" ("add" or "remove") with "partnerTargetName", "syncInterface" and
//   "heartbeatInterface" (each a "," list of "address[:port]", port 3260 when missing): one
//   "AddRemovePartnerInterface" per listed channel, sync channels first, each kind's priorities
//   counting from 1; a channel without an address or whose port is no TCP port is the one
//   request alone, for the plug-in to refuse;
// - "AddPartner" (the partner's target) with "partnerHost", "partnerPort", "syncInterface",
//   "heartbeatInterface" and "priority" (no "PartnerIP"): one "AddPartner" describing that
//   partner, its channels on the partner's port when they name none, without CHAP, once for
//   the asked node and once for each of its partners, as the device takes it: channel lists
//   written as "#pN=" chains give one description per node they name (first mention first,
//   renumbered from 1), each node's items either "address[:port]" or the plug-in's own
//   "address:kind:port:priority"; plain lists give the asked node's alone; a plain list
//   beside a chain, or a chain item that is no "#pN=" entry, refuses the form;
// - "CreateHeader" with "TargetName", "SyncInterface" or "HBInterface" (no "PartnerTargetName";
//   per-node "#pN=" lists, each node's interfaces a "," list of "address[:port]"): one
//   "CreateHeader" whose nodes carry those targets and channels, "SerialID" as "serial", a
//   node without CHAP settings on "None" with empty credentials, and one synchronisation
//   session when none is named; a "PartnerInterface" list (the automation library's) is the
//   nodes' channels as they stand, in the plug-in's channel form. Its "Type" must be "Vorlanset_HA" when given; another type is
//   passed on for the plug-in to refuse.
std::optional<ConsoleForm> FromConsoleForm(const ssc::NameValuePair* pairs, uint32_t count);

}  // namespace duplane
