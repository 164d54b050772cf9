// The partner nodes of a mirrored device for the controller's tests: three scripted
// control-protocol peers on 127.B.0.1-3 of the loopback block with the standard ports, each exporting its partner
// device "hapN" on its partner target and taking "setHANodeCHAP" for it, and the replies of the
// device's own server that name them. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/operations/partners/tests/device_info_xml.h"
#include "console/controller/tests/scripted_server.h"
#include "tests/support/control_peer/scripted_control_peer.h"
#include "tests/support/loopback_block.h"

namespace scripted_partners {

using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;

inline std::string Target(size_t n) { return "iqn.2026-12.local.lumivane:partner" + std::to_string(n); }
inline std::string Device(size_t n) { return "hap" + std::to_string(n); }
inline std::string Address(size_t n) { return test_support::LoopbackBlock::Address(n); }

// A "GetDeviceInfoInXML" reply naming `nodes` (host, target, sync valid text), each with every
// element a node's description carries.
inline ControlReply DeviceInfo(const std::vector<std::vector<std::string>>& nodes) {
  std::vector<device_info_xml::Node> partners;
  for (const auto& node : nodes) {
    device_info_xml::Node partner;
    partner.texts = {{"host_name", node[0]}, {"target_name", node[1]}, {"is_exist_sync_valid_connection", node[2]}};
    partners.push_back(std::move(partner));
  }
  ControlReply reply;
  reply.xmlBody = device_info_xml::Document({}, partners);
  return reply;
}

// The first `count` partners, all with a valid synchronisation connection.
inline ControlReply DeviceInfoNaming(size_t count) {
  std::vector<std::vector<std::string>> nodes;
  for (size_t n = 1; n <= count; ++n) nodes.push_back({Address(n), Target(n), "yes"});
  return DeviceInfo(nodes);
}

inline ControlReply Refused() { return RefusedReply("Failed: the partner refused"); }

struct Partners {
  // Starts the three partners and lets `local` (the device's server) hand out their root
  // login as the one-time login of device `deviceId`.
  ::testing::AssertionResult Start(test_support::ScriptedControlPeer& local, const std::string& deviceId) {
    for (size_t n = 1; n <= 3; ++n) {
      peers.push_back(std::make_unique<test_support::ScriptedControlPeer>(test_support::ControlPeerOptions::OnNode(n)));
      test_support::ScriptedControlPeer& partner = *peers.back();
      std::string error;
      if (!partner.Start(&error)) return ::testing::AssertionFailure() << error;
      partner.Reply(Match::kPrefix, "list -what:\"devices\"",
                    ControlReply::Ok()
                        .Field("DeviceName", "other")
                        .Field("TargetName", "iqn.2026-12.local.lumivane:unrelated")
                        .Field("DeviceId", "other1")
                        .Field("DeviceName", Device(n))
                        .Field("TargetName", Target(n))
                        .Field("DeviceId", Device(n)));
      // As a partner's mirror plug-in answers the change it made.
      partner.Reply(Match::kPrefix, "control " + Device(n) + " -SetNodeCHAP:",
                    ControlReply::Ok().Field("AuthChapChange", "Completed"));
    }
    local.Reply(Match::kPrefix, "control " + deviceId + " -GetOneTimeAuthToPartner:",
                ControlReply::Ok().Field("login", "root").Field("password", peers[0]->password()));
    return ::testing::AssertionSuccess();
  }
  test_support::ScriptedControlPeer& operator[](size_t n) { return *peers.at(n - 1); }
  // The CHAP lines partner `n` received, in order.
  std::vector<std::string> ChapLines(size_t n) const {
    std::vector<std::string> lines;
    for (const std::string& line : peers.at(n - 1)->Lines()) {
      if (line.find("-SetNodeCHAP:") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  std::vector<std::unique_ptr<test_support::ScriptedControlPeer>> peers;
};

}  // namespace scripted_partners
