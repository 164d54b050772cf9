#pragma once

// A mirrored device's partner channels on the scripted control-protocol peer, for the tests of
// the partner channel editors: the peer answers "GetDeviceInfo" with the device and its
// partners' channels as they stand, and carries out "AddRemovePartnerInterface" on them (or
// refuses it with a description), as a node would. Header only.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace partner_channels_testing {

inline constexpr char kDevice[] = "HAImage1";
inline constexpr char kRefusal[] = "Failed: the partner refused the channel.";

using test_support::OptionOf;

class ScriptedPartnerChannels {
 public:
  using ControlReply = test_support::ScriptedControlPeer::ControlReply;
  using Match = test_support::ScriptedControlPeer::Match;
  struct Partner {
    std::string target;
    std::vector<std::string> sync;  // "address$port$priority" entries
    std::vector<std::string> heartbeat;
  };

  // The device's type is known to the console (the reply's devices are read through the types).
  ScriptedPartnerChannels(test_support::ScriptedControlPeer& peer, std::vector<Partner> partners)
      : partners_(std::move(partners)) {
    static const bool registered = GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("HAImage", 0, "Duplane", "3", {}, "Mirror", false)), 3);
    (void)registered;
    const std::string control = std::string("control ") + kDevice + " -";
    peer.Respond(Match::kPrefix, control + "GetDeviceInfo", [this](const std::string&) { return DeviceReply(); });
    peer.Respond(Match::kPrefix, control + "AddRemovePartnerInterface",
                 [this](const std::string& line) { return Change(line); });
  }

  // Every later change is refused with kRefusal.
  void RefuseChanges() {
    std::lock_guard<std::mutex> lock(lock_);
    refuse_ = true;
  }
  std::vector<Partner> partners() const {
    std::lock_guard<std::mutex> lock(lock_);
    return partners_;
  }

 private:
  static std::string List(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += (text.empty() ? "" : ";") + entry;
    return text.empty() ? "Empty" : text;
  }
  // The device as a node lists it: one field a parameter, the name first.
  ControlReply DeviceReply() const {
    std::lock_guard<std::mutex> lock(lock_);
    ControlReply reply = ControlReply::Ok()
                             .Field("DeviceName", "mirror1")
                             .Field("DeviceId", kDevice)
                             .Field("DeviceType", "HAImage")
                             .Field("ha_partner_nodes_count", std::to_string(partners_.size()));
    for (size_t k = 0; k < partners_.size(); ++k) {
      const std::string prefix = "ha_partner_node" + std::to_string(k + 1) + "_";
      reply.Field(prefix + "target_name", partners_[k].target);
      reply.Field(prefix + "sync_channels", List(partners_[k].sync));
      reply.Field(prefix + "heartbeat_channels", List(partners_[k].heartbeat));
    }
    return reply;
  }
  ControlReply Change(const std::string& line) {
    std::lock_guard<std::mutex> lock(lock_);
    if (refuse_) {
      ControlReply refused = ControlReply::Failure(300, "ERROR");
      refused.description = kRefusal;
      return refused;
    }
    const std::string entry = OptionOf(line, "IP") + "$" + OptionOf(line, "Port") + "$" + OptionOf(line, "Priority");
    for (Partner& partner : partners_) {
      if (partner.target != OptionOf(line, "PartnerTargetName")) continue;
      std::vector<std::string>& list = OptionOf(line, "ChannelType") == "sync" ? partner.sync : partner.heartbeat;
      if (OptionOf(line, "Action") == "add") {
        list.push_back(entry);
      } else {
        std::erase_if(list, [&](const std::string& each) { return each.rfind(OptionOf(line, "IP") + "$", 0) == 0; });
      }
    }
    return ControlReply::Ok().Field("AddRemovePartnerInterface", "Completed");
  }

  mutable std::mutex lock_;
  std::vector<Partner> partners_;
  bool refuse_ = false;
};

}  // namespace partner_channels_testing
