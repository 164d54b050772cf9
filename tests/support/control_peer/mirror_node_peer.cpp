#include "tests/support/control_peer/mirror_node_peer.h"

namespace test_support {
namespace {

using Match = ScriptedControlPeer::Match;
using PeerReply = storage_service::control::ControlReply;

// The quoted value of `-key:"..."` in a line; "" when the line has none.
std::string QuotedOption(const std::string& line, const std::string& key) {
  const std::string start = "-" + key + ":\"";
  const size_t at = line.find(start);
  if (at == std::string::npos) return {};
  const size_t from = at + start.size();
  return line.substr(from, line.find('"', from) - from);
}

// The second word of a line: the name an "add" command gives its device.
std::string SecondWord(const std::string& line) {
  const size_t space = line.find(' ');
  if (space == std::string::npos) return {};
  return line.substr(space + 1, line.find(' ', space + 1) - space - 1);
}

// The third word of a line: the target an "add" command puts its mirrored device on.
std::string ThirdWord(const std::string& line) {
  const size_t first = line.find(' ');
  const size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
  if (second == std::string::npos) return {};
  return line.substr(second + 1, line.find(' ', second + 1) - second - 1);
}

// The initiator driver's answer of a node that has it.
PeerReply DriverInstalled() {
  PeerReply reply;
  reply.fields.push_back({"IsDravolinDriverInstalled", "Yes"});
  return reply;
}

}  // namespace

MirrorNodePeer::MirrorNodePeer(size_t n) : n_(n), peer_(ControlPeerOptions::OnNode(n)) {}

std::string MirrorNodePeer::IdOf(const std::string& device) const { return device + "-id" + std::to_string(n_); }

void MirrorNodePeer::ListDevicesWith(std::vector<std::pair<std::string, std::string>> fields) {
  std::lock_guard<std::mutex> hold(lock_);
  deviceFields_ = std::move(fields);
}

bool MirrorNodePeer::Start(std::string* error) {
  if (!peer_.Start(error)) return false;
  PeerReply plugins;
  for (const char* name : {"Vorlanset", "Duplane"}) plugins.Field("symlink", name);
  peer_.Reply(Match::kExact, "list -what:\"plugins\"", plugins);
  peer_.Reply(Match::kExact, "list -what:\"dravolindriver\"", DriverInstalled());
  peer_.Respond(Match::kExact, "list -what:\"devices\"", [this](const std::string&) { return Devices(); });
  peer_.Respond(Match::kPrefix, "list -what:\"targets\"", [this](const std::string&) { return Targets(); });
  peer_.Reply(Match::kPrefix, "control Duplane -CreateImage:", PeerReply().Field("CreateImage", "Completed"));
  peer_.Reply(Match::kPrefix, "control Duplane -CreateHeader:", PeerReply());
  peer_.Respond(Match::kPrefix, "add -header:", [this](const std::string&) {
    PeerReply reply;
    reply.xmlBody =
        "<response><Device><DeviceName>imagefile" + std::to_string(n_) + "</DeviceName></Device></response>";
    return reply;
  });
  peer_.Respond(Match::kPrefix, "add Duplane", [this](const std::string& line) {
    const std::string name = SecondWord(line);
    std::lock_guard<std::mutex> hold(lock_);
    devices_.push_back({name, ThirdWord(line)});
    PeerReply reply;
    reply.xmlBody = "<response><Device><DeviceName>" + name + "</DeviceName><DeviceId>" + IdOf(name) +
                    "</DeviceId></Device></response>";
    return reply;
  });
  peer_.Respond(Match::kPrefix, "addtarget", [this](const std::string& line) {
    std::lock_guard<std::mutex> hold(lock_);
    targets_.push_back(QuotedOption(line, "name"));
    return PeerReply();
  });
  peer_.Respond(Match::kPrefix, "acl -cmd:insert", [this](const std::string& line) {
    std::lock_guard<std::mutex> hold(lock_);
    rules_.push_back({QuotedOption(line, "name"), QuotedOption(line, "source"), QuotedOption(line, "destination"),
                      QuotedOption(line, "action")});
    return PeerReply().Field("aclId", std::to_string(rules_.size()));
  });
  peer_.Respond(Match::kExact, "list -what:\"acl\"", [this](const std::string&) { return Rules(); });
  peer_.Reply(Match::kPrefix, "permission -cmd:add", PeerReply());
  peer_.Reply(Match::kPrefix, "control " + IdOf("Duplane1"), PeerReply().Field("InitSynchronize", "Completed"));
  return true;
}

PeerReply MirrorNodePeer::Devices() {
  std::lock_guard<std::mutex> hold(lock_);
  PeerReply reply;
  for (const auto& [name, target] : devices_) {
    reply.Field("DeviceName", name).Field("DeviceId", IdOf(name)).Field("DeviceType", "Du Plane");
    reply.Field("TargetName", target);
    for (const auto& [field, value] : deviceFields_) reply.Field(field, value);
  }
  return reply;
}

PeerReply MirrorNodePeer::Targets() {
  std::lock_guard<std::mutex> hold(lock_);
  PeerReply reply;
  for (const std::string& name : targets_) reply.Field("TargetName", name);
  return reply;
}

PeerReply MirrorNodePeer::Rules() {
  std::lock_guard<std::mutex> hold(lock_);
  PeerReply reply;
  for (size_t r = 0; r < rules_.size(); ++r) {
    reply.Field("aclId", std::to_string(r + 1)).Field("name", rules_[r].name);
    reply.Field("position", std::to_string(r + 1)).Field("source", rules_[r].source);
    reply.Field("destination", rules_[r].destination).Field("interface", "").Field("action", rules_[r].action);
  }
  return reply;
}

}  // namespace test_support
