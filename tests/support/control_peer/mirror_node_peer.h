// One node of a mirrored-device creation played by a scripted control peer on 127.B.0.N with
// the standard ports: it has the image-file and mirror plug-ins and the initiator driver,
// answers every command the creation sends it with success, and lists the mirrored devices
// (each with its target), targets and access rules the creation made on it. Tests add or change rules through peer() (a refusal at one
// step, further replies) before or during the creation. Start and the destructor belong to the
// owner's thread; the replies run on the peer's connections. Not copyable.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/control_peer/scripted_control_peer.h"

namespace test_support {

class MirrorNodePeer {
 public:
  explicit MirrorNodePeer(size_t n);
  MirrorNodePeer(const MirrorNodePeer&) = delete;
  MirrorNodePeer& operator=(const MirrorNodePeer&) = delete;

  // Listens as node n with the creation's rules; false, with the reason, when it cannot.
  bool Start(std::string* error);
  // The id this node gives the mirrored device `device` it makes.
  std::string IdOf(const std::string& device) const;
  // Further fields of every device the node lists (its partners' descriptions, say), after its
  // name, id and type.
  void ListDevicesWith(std::vector<std::pair<std::string, std::string>> fields);

  ScriptedControlPeer& peer() { return peer_; }

 private:
  storage_service::control::ControlReply Devices();
  storage_service::control::ControlReply Targets();
  storage_service::control::ControlReply Rules();

  size_t n_;
  ScriptedControlPeer peer_;
  std::mutex lock_;
  struct Rule {
    std::string name, source, destination, action;
  };
  std::vector<std::pair<std::string, std::string>> devices_;  // name, target
  std::vector<Rule> rules_;
  std::vector<std::string> targets_;
  std::vector<std::pair<std::string, std::string>> deviceFields_;
};

}  // namespace test_support
