// Mirrored volumes made through the provider's methods on three real storage nodes (node N on
// 127.B.0.N, each with the mirror plug-in), the provider connected to node 1: a pool that names
// node 2 makes the device on nodes 1 and 2, one that also names node 3 with all its parameters
// on all three; a snapshot replica of it is a real snapshot of the mirrored device;
// ReturnToStoragePool takes the mirrored device, its image device and their files from every node.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "provider_config/configuration_manager.h"
#include "tests/cim_provider/tests/provider_volumes_fixture.h"
#include "tests/support/storage_nodes.h"

namespace cim_provider_e2e {
namespace {

using test_support::StorageNodes;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// libiscsi's texts for the login statuses of an initiator that is not allowed (0x0202) and of
// a target that serves no one for the while (0x0301).
constexpr char kNotAllowed[] = "Authorization failure(514)";
constexpr char kNotServing[] = "Service unavailable";

// The control password the node's first start wrote into its data folder, without its line end.
std::string ControlPasswordOf(const test_support::StorageNode& node) {
  std::ifstream file(node.data_folder + "/control_password");
  std::string password(std::istreambuf_iterator<char>(file), {});
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  return password;
}

test_support::NodeOptions NodesWithoutDemo() {
  test_support::NodeOptions options;
  options.demo_image_mib.reset();
  return options;
}

class ProviderMirroredVolumes : public ProviderMethods {
 protected:
  void SetUp() override {
    ProviderMethods::SetUp();
    // One pass only: the model the methods change is what the test reads.
    ASSERT_TRUE(test_support::SetProviderTimings(0, 3'600'000));
    std::string error;
    ASSERT_TRUE(nodes_.StartAll(&error)) << error;
    for (size_t n = 1; n <= 3; ++n) {
      test_support::StorageNode& node = nodes_.node(n);
      std::filesystem::create_directories(node.data_folder + "/volumes/C/images");
      passwords_.push_back(ControlPasswordOf(node));
      ASSERT_TRUE(control_.Login(node.address, node.control_port, passwords_.back(), &error)) << error;
    }
    test_support::ProviderServiceSettings settings;
    settings.host = kVolumesHost;
    settings.port = test_support::StorageNodes::kControlPort;
    settings.password = passwords_[0];
    settings.pool_folder = "C:\\images";
    settings.address = nodes_.node(1).address;
    settings.more_pools = {{"duo", "Du Plane", std::nullopt, NodeParameters(false)},
                           {"trio", "Du Plane", std::nullopt, NodeParameters(true)}};
    ASSERT_TRUE(test_support::WriteProviderConfiguration(home_.Path(ConfigurationManager::kConfigFileName), settings));
    ASSERT_NO_FATAL_FAILURE(StartCimServer());
    WaitForPass(0);
  }

  // The description of a mirrored pool over node 2, and node 3 with `third`; no CHAP.
  Pairs NodeParameters(bool third) const {
    const std::string sync2 = third ? "#p2=" + StorageNodes::AddressOf(2) + ":3260;#p3=" + StorageNodes::AddressOf(3) + ":3260" : "#p2=" + StorageNodes::AddressOf(2) + ":3260";
    const std::string sync1 = third ? "#p1=" + StorageNodes::AddressOf(1) + ":3260;#p3=" + StorageNodes::AddressOf(3) + ":3260" : "#p1=" + StorageNodes::AddressOf(1) + ":3260";
    Pairs pairs = {
        {"AutoSynchEnabled", "1"},      {"firstNodeALUAOptimized", "1"},   {"SyncInterface", sync2},
        {"HBInterface", sync2},         {"AuthChapType", "0"},             {"AuthChapLogin", ""},
        {"AuthChapPassword", ""},       {"AuthMChapName", ""},             {"AuthMChapSecret", ""},
        {"partnerPath", "C:\\images"},  {"partnerHostName", "0X7F" + StorageNodes::AddressOf(2).substr(3)}, {"partnerPortNumber", "3261"},
        {"partnerUserName", "root"},    {"partnerPassword", passwords_[1]}, {"partnerAutoSynchEnabled", "1"},
        {"secondNodeALUAOptimized", "0"}, {"partnerSyncInterface", sync1}, {"partnerHBInterface", sync1},
        {"partnerAuthChapType", "0"},   {"partnerAuthChapLogin", ""},      {"partnerAuthChapPassword", ""},
        {"partnerAuthMChapName", ""},   {"partnerAuthMChapSecret", ""},    {"syncSessionCount", "1"},
        {"CacheSizeMB", "0"},           {"CacheMode", "none"},             {"InitializationMethod", ""},
    };
    if (third) {
      const Pairs more = {
          {"thirdNodeImagePath", "C:\\images"},
          {"thirdNodeAutoSynch", "1"},
          {"thirdNodeIP", StorageNodes::AddressOf(3)},
          {"thirdNodePort", "3261"},
          {"thirdNodeLogin", "root"},
          {"thirdNodePassword", passwords_[2]},
          {"thirdNodeALUAOptimized", "0"},
          {"thirdNodeSyncInterface", "#p1=" + StorageNodes::AddressOf(1) + ":3260;#p2=" + StorageNodes::AddressOf(2) + ":3260"},
          {"thirdNodeHBInterface", "#p1=" + StorageNodes::AddressOf(1) + ":3260;#p2=" + StorageNodes::AddressOf(2) + ":3260"},
          {"thirdNodeChapType", "0"},
          {"thirdNodeChapLogin", ""},
          {"thirdNodeChapPassword", ""},
          {"thirdNodeMChapName", ""},
          {"thirdNodeMChapSecret", ""},
      };
      pairs.insert(pairs.end(), more.begin(), more.end());
    }
    return pairs;
  }

  std::string LineTo(size_t n, const std::string& line) {
    return control_.LineTo(nodes_.node(n).address, nodes_.node(n).control_port, line);
  }
  std::string Devices(size_t n) { return LineTo(n, "list -what:\"devices\""); }
  // Whether node n lists the mirrored device of the volume `name` (its header file).
  bool ListsMirrored(size_t n, const std::string& name) {
    return Devices(n).find("file=C:\\images\\" + name + "_HA.lvdsk") != std::string::npos;
  }
  // The ids of the snapshots node n's device `deviceID` lists.
  std::vector<std::string> SnapshotsOf(size_t n, const std::string& deviceID) {
    const std::string list = LineTo(n, "control " + deviceID + " -GetSnapshotsList:\"\"");
    std::vector<std::string> ids;
    for (size_t at = list.find("\nid="); at != std::string::npos; at = list.find("\nid=", at + 1)) {
      const size_t end = list.find_first_of("\r\n", at + 4);
      ids.push_back(list.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4));
    }
    return ids;
  }
  // The files of node n's image folder whose names start with `name`.
  std::vector<std::string> FilesOf(size_t n, const std::string& name) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(nodes_.node(n).data_folder + "/volumes/C/images")) {
      const std::string file = entry.path().filename().string();
      if (file.rfind(name, 0) == 0) files.push_back(file);
    }
    return files;
  }
  // Whether node n keeps nothing of the volume `name`: no device with a file of it, no file.
  bool KeepsNothingOf(size_t n, const std::string& name) {
    return Devices(n).find("images\\" + name) == std::string::npos && FilesOf(n, name).empty();
  }
  // The DeviceID of the volume in wbemcli's output of the creation.
  static std::string DeviceIDOf(const RunResult& made) {
    const size_t at = made.output.find("DeviceID=\"");
    if (at == std::string::npos) return "";
    return made.output.substr(at + 10, made.output.find('"', at + 10) - at - 10);
  }

  // The name of node n's target of the mirrored volume `name` ("...-<name>-haN"); "" for none.
  std::string MirrorTargetOf(size_t n, const std::string& name) {
    const std::string end = "-" + name + "-ha" + std::to_string(n);
    for (const std::string& line : test_support::LinesOf(LineTo(n, "list -what:\"targets\""))) {
      if (line.rfind("TargetName=", 0) == 0 && line.size() > end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) {
        return line.substr(11);
      }
    }
    return "";
  }
  // The names of node n's access rules in their order.
  std::vector<std::string> RuleNamesOf(size_t n) {
    std::vector<std::string> names;
    for (const std::string& line : test_support::LinesOf(LineTo(n, "acl -cmd:\"list\""))) {
      if (line.rfind("name=", 0) == 0) names.push_back(line.substr(5));
    }
    return names;
  }
  // Whether `initiator` logs in to `target` on node n into `session`. A node of a mirror that
  // is not in step yet (just made) refuses clients for the while as a service unavailable: that
  // is tried again, each try after a round trip to the node's control port, for up to 30 s; a
  // refusal of the initiator is the answer.
  bool ServedSession(size_t n, const std::string& target, const std::string& initiator,
                     storage_service::e2e::IscsiSession* session) {
    const test_support::StorageNode& node = nodes_.node(n);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string error;
    while (!session->Connect(node.iscsi_port, target, initiator, &error, nullptr, node.address)) {
      if (error.find(kNotServing) == std::string::npos || std::chrono::steady_clock::now() > deadline) return false;
      LineTo(n, "list -what:\"targets\"");
    }
    return true;
  }
  // Whether `initiator` logs in to `target` on node n; with `written`, it writes that block 0
  // first; with `read`, it reads block 0 into it.
  bool LogsInTo(size_t n, const std::string& target, const std::string& initiator,
                const std::vector<uint8_t>* written = nullptr, std::vector<uint8_t>* read = nullptr) {
    storage_service::e2e::IscsiSession session;
    if (!ServedSession(n, target, initiator, &session)) return false;
    if (written != nullptr) { EXPECT_TRUE(session.Write(0, *written)) << "node " << n; }
    if (read != nullptr) { EXPECT_TRUE(session.Read(0, 512, read)) << "node " << n; }
    return true;
  }

  test_support::StorageNodes nodes_{3, NodesWithoutDemo()};
  std::vector<std::string> passwords_;
  test_support::ControlLineSession control_;
};

TEST_F(ProviderMirroredVolumes, AMirroredVolumeLivesOnEveryNodeOfItsPoolAndGoesFromAll) {
  const std::string size = std::to_string(8 * kMiB);
  const struct {
    const char* name;
    const char* pool;
    size_t nodes;
  } cases[] = {{"duo1", "duo", 2}, {"trio1", "trio", 3}};
  std::vector<std::string> made;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult created = Create(c.name, size, ",InPool=" + ConcretePool(c.pool));
    ASSERT_EQ(ReturnValueOf(created, "CreateOrModifyElementFromStoragePool"), 0) << created.output;
    made.push_back(DeviceIDOf(created));
    ASSERT_FALSE(made.back().empty()) << created.output;
    for (size_t n = 1; n <= 3; ++n) {
      EXPECT_EQ(ListsMirrored(n, c.name), n <= c.nodes) << "node " << n << ":\n" << Devices(n);
    }
    const std::string targets = LineTo(2, "list -what:\"targets\"");
    EXPECT_NE(targets.find("lumivane:0x7f" + StorageNodes::AddressOf(2).substr(3) + "-" + c.name + "-ha2"), std::string::npos)
        << "node 2's target carries its host in lower case:\n" << targets;
    // Each node's target is masked, and refuses an initiator until one is exposed.
    for (size_t n = 1; n <= c.nodes; ++n) {
      const std::string target = MirrorTargetOf(n, c.name);
      ASSERT_FALSE(target.empty()) << "node " << n;
      EXPECT_EQ(RuleNamesOf(n).back(), "SMI-S_masking_" + target) << "node " << n;
      EXPECT_FALSE(LogsInTo(n, target, kHostA)) << "node " << n;
    }
  }

  // A snapshot replica of a mirrored volume is a real snapshot of its mirrored device.
  // The method answers once the device's record shows the new snapshot, and names the replica
  // after its id. The mirror draws its snapshot ids at random, so a later snapshot's id is as
  // often below the one before as above it: every replica of the row must still be taken.
  std::vector<std::string> snapshots = SnapshotsOf(1, made[0]);
  ASSERT_EQ(snapshots, std::vector<std::string>{});
  for (size_t taken = 1; taken <= 4; ++taken) {
    SCOPED_TRACE("replica " + std::to_string(taken));
    const RunResult replica = Wbemcli({"cm"}, "root/lumivane", kReplicationService,
                                      {"CreateElementReplica.SyncType=7,SourceElement=" + VolumePath(made[0])});
    EXPECT_EQ(ReturnValueOf(replica, "CreateElementReplica"), 0) << replica.output;
    const std::vector<std::string> before = snapshots;
    snapshots = SnapshotsOf(1, made[0]);
    ASSERT_EQ(snapshots.size(), taken) << replica.output << "\n"
                                       << LineTo(1, "control " + made[0] + " -GetSnapshotsList:\"\"");
    std::string added;
    for (const std::string& id : snapshots) {
      if (std::find(before.begin(), before.end(), id) == before.end()) added = id;
    }
    const std::string replicaID = made[0] + "_" + added;
    EXPECT_NE(replica.output.find("DeviceID=\"" + replicaID + "\""), std::string::npos) << replica.output;
    EXPECT_EQ(Wbemcli({"gi"}, "root/lumivane", VolumePath(replicaID)).exit_status, 0)
        << "the replica volume is in the model";
  }

  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const RunResult returned =
        Call("LUMIVANE_StorageConfigurationService", "ReturnToStoragePool.TheElement=" + VolumePath(made[i]));
    EXPECT_EQ(ReturnValueOf(returned, "ReturnToStoragePool"), 0) << returned.output;
    // No node keeps anything of it: neither device, no image, no header. The partners remove
    // theirs on a thread of their own, which may end after the method answered.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(KeepsNothingOf(1, cases[i].name) && KeepsNothingOf(2, cases[i].name) && KeepsNothingOf(3, cases[i].name)) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (size_t n = 1; n <= 3; ++n) {
      EXPECT_FALSE(ListsMirrored(n, cases[i].name)) << "node " << n << ":\n" << Devices(n);
      EXPECT_EQ(Devices(n).find(std::string("images\\") + cases[i].name), std::string::npos)
          << "node " << n << ":\n" << Devices(n);
      EXPECT_EQ(FilesOf(n, cases[i].name), std::vector<std::string>{}) << "node " << n;
    }
  }
}

// A mirrored volume's size, as its nodes report it and as the provider's model shows it after a
// pass that read it from them, is the storage's (what READ CAPACITY gives), not its header
// file's.
TEST_F(ProviderMirroredVolumes, AMirroredVolumeHasTheSizeOfItsStorage) {
  constexpr uint64_t kBytes = 16 * kMiB;
  const RunResult created = Create("sized", std::to_string(kBytes), ",InPool=" + ConcretePool("duo"));
  ASSERT_EQ(ReturnValueOf(created, "CreateOrModifyElementFromStoragePool"), 0) << created.output;
  const std::string id = DeviceIDOf(created);
  ASSERT_FALSE(id.empty()) << created.output;
  // What a device list shows of the volume's mirrored device, from its header file's name on.
  const auto mirrored = [](const std::string& devices) {
    const size_t at = devices.find("file=C:\\images\\sized_HA.lvdsk");
    return at == std::string::npos ? std::string() : devices.substr(at, devices.find("\r\n\r\n", at) - at);
  };
  const std::string size = "ImageSizeLow=" + std::to_string(kBytes);
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_NE(mirrored(Devices(n)).find(size), std::string::npos) << "node " << n << ":\n" << Devices(n);
  }

  // The model the next start's first pass builds reads the volume from node 1. That start
  // writes a log of its own: the first one goes, so that the log the test reads is the new one.
  server_.reset();
  std::filesystem::remove(LogPath());
  ASSERT_NO_FATAL_FAILURE(StartCimServer());
  WaitForPass(0);
  const RunResult volume = Wbemcli({"gi"}, "root/lumivane", VolumePath(id));
  ASSERT_EQ(volume.exit_status, 0) << volume.output;
  EXPECT_NE(volume.output.find("NumberOfBlocks=" + std::to_string(kBytes / 512)), std::string::npos) << volume.output;

  // A node started again opens the device from its header and reports the same size. The
  // test's connection to it ended with it; the plug-in opens the device on a thread of its own.
  std::string error;
  ASSERT_TRUE(nodes_.Restart(2, &error)) << error;
  const test_support::StorageNode& node = nodes_.node(2);
  test_support::ControlLineSession again;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!again.Login(node.address, node.control_port, passwords_[1], &error)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string reopened;
  while ((reopened = mirrored(again.LineTo(node.address, node.control_port, "list -what:\"devices\""))).empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "node 2 does not list the device again";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(reopened.find(size), std::string::npos) << reopened;
}

// A mirrored volume the provider makes is masked on both its nodes: refused to every initiator
// through either node until ExposePaths, then read by the exposed one only, through both, and by
// none once HidePaths took it back or its SPC was deleted; the mirror's partner links are no initiators of the rules and
// keep the nodes in step throughout (what one node's session writes, the other's reads). A
// partner that cannot be reached fails the call and this node changes nothing.
TEST_F(ProviderMirroredVolumes, AMirroredVolumeIsMaskedOnEveryNodeAndItsMirrorStaysInStep) {
  const RunResult created = Create("guarded", std::to_string(8 * kMiB), ",InPool=" + ConcretePool("duo"));
  ASSERT_EQ(ReturnValueOf(created, "CreateOrModifyElementFromStoragePool"), 0) << created.output;
  const std::string targets[] = {"", MirrorTargetOf(1, "guarded"), MirrorTargetOf(2, "guarded")};
  ASSERT_FALSE(targets[1].empty()) << LineTo(1, "list -what:\"targets\"");
  ASSERT_FALSE(targets[2].empty()) << LineTo(2, "list -what:\"targets\"");
  std::string volume;
  for (const std::string& line : test_support::LinesOf(Wbemcli({"ei"}, "root/lumivane", "LUMIVANE_StorageVolume").output)) {
    if (PropertyOf(line, "DeviceID") == DeviceIDOf(created)) volume = PropertyOf(line, "Name");
  }
  ASSERT_FALSE(volume.empty()) << created.output;
  // Who of host A and host B logs in through node 1 and through node 2.
  const auto admitted = [&] {
    std::vector<bool> in;
    for (size_t n = 1; n <= 2; ++n) {
      for (const std::string& host : {kHostA, kHostB}) in.push_back(LogsInTo(n, targets[n], host));
    }
    return in;
  };
  using Admitted = std::vector<bool>;
  // Host A writes `pattern` through node `from`; it reads it back through the other node.
  const auto inStep = [&](size_t from, uint8_t pattern) {
    const std::vector<uint8_t> data(512, pattern);
    std::vector<uint8_t> read;
    ASSERT_TRUE(LogsInTo(from, targets[from], kHostA, &data));
    const size_t other = 3 - from;
    ASSERT_TRUE(LogsInTo(other, targets[other], kHostA, nullptr, &read));
    EXPECT_EQ(read, data) << "written through node " << from << ", read through node " << other;
  };
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(RuleNamesOf(n).back(), "SMI-S_masking_" + targets[n]) << "node " << n;
  }
  EXPECT_EQ(admitted(), (Admitted{false, false, false, false})) << "refused through both nodes before ExposePaths";

  ASSERT_EQ(PathsValue("ExposePaths", volume, {kHostA}), 0);
  EXPECT_EQ(admitted(), (Admitted{true, false, true, false})) << "the exposed initiator alone, through both nodes";
  for (size_t n = 1; n <= 2; ++n) {
    const std::vector<std::string> rules = RuleNamesOf(n);
    ASSERT_GE(rules.size(), 2u);
    EXPECT_EQ(rules.back(), "SMI-S_masking_" + targets[n]) << "the masking rule stays last on node " << n;
    EXPECT_EQ(std::count_if(rules.begin(), rules.end(), [](const std::string& r) { return r.rfind("SMI-S_iqn", 0) == 0; }),
              1) << "node " << n;
  }
  inStep(1, 0x5A);
  inStep(2, 0xA5);

  ASSERT_EQ(PathsValue("HidePaths", "", {kHostA}, targets[1]), 0);
  EXPECT_EQ(admitted(), (Admitted{false, false, false, false})) << "read by none once hidden";
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(RuleNamesOf(n).back(), "SMI-S_masking_" + targets[n]) << "node " << n;
  }

  // Exposed again: what the last write left is on both nodes, and they still mirror.
  ASSERT_EQ(PathsValue("ExposePaths", "", {kHostB}, targets[1]), 0);
  EXPECT_EQ(admitted(), (Admitted{false, true, false, true}));
  ASSERT_EQ(PathsValue("ExposePaths", "", {kHostA}, targets[1]), 0);
  inStep(1, 0x3C);

  // Deleting the SPC withdraws every initiator from every node; exposing the volume anew admits
  // the new one through both.
  ASSERT_EQ(DeleteController(SPCReference(targets[1]), false), 0);
  EXPECT_EQ(admitted(), (Admitted{false, false, false, false})) << "read by none once its SPC went";
  ASSERT_EQ(PathsValue("ExposePaths", volume, {kHostB}), 0);
  EXPECT_EQ(admitted(), (Admitted{false, true, false, true}));

  // A partner that cannot be reached fails the call, and this node admits or withdraws nobody.
  nodes_.Kill(2);
  const std::string hostC = "iqn.2026-12.local.lumivane:host-c";
  EXPECT_EQ(PathsValue("ExposePaths", "", {hostC}, targets[1]), 4);
  EXPECT_FALSE(LogsInTo(1, targets[1], hostC));
  EXPECT_EQ(PathsValue("HidePaths", "", {kHostB}, targets[1]), 4);
  EXPECT_TRUE(LogsInTo(1, targets[1], kHostB)) << "withdrawn nowhere while its partner is out of reach";
  const std::string log = test_support::FileTextFrom(LogPath(), 0);
  // Each refusal names the partner as the pool names it (in lower case) and the partner's reason.
  const std::string partner = "0x7f" + StorageNodes::AddressOf(2).substr(3) + ":3261: ";
  for (const char* change : {"admit initiators", "withdraw initiators"}) {
    EXPECT_NE(log.find(std::string("Can't ") + change + " on partner node " + partner), std::string::npos) << log;
  }
  EXPECT_NE(log.find("Lumivane service not found on " + partner.substr(0, partner.size() - 2)), std::string::npos);
}

// HidePaths takes the initiators' access away on every node at once: sessions of a hidden
// initiator that were reading through either node read and write no more, while an initiator
// still exposed goes on through both and the mirror stays in step under it.
TEST_F(ProviderMirroredVolumes, ASessionOpenBeforeHidePathsGetsNoFurtherReadOrWriteThroughEitherNode) {
  const RunResult created = Create("hidden", std::to_string(8 * kMiB), ",InPool=" + ConcretePool("duo"));
  ASSERT_EQ(ReturnValueOf(created, "CreateOrModifyElementFromStoragePool"), 0) << created.output;
  const std::string targets[] = {"", MirrorTargetOf(1, "hidden"), MirrorTargetOf(2, "hidden")};
  ASSERT_EQ(PathsValue("ExposePaths", "", {kHostA, kHostB}, targets[1]), 0);
  storage_service::e2e::IscsiSession hidden[2], exposed[2];
  std::vector<uint8_t> read;
  for (size_t n = 1; n <= 2; ++n) {
    ASSERT_TRUE(ServedSession(n, targets[n], kHostA, &hidden[n - 1])) << "node " << n;
    ASSERT_TRUE(ServedSession(n, targets[n], kHostB, &exposed[n - 1])) << "node " << n;
    ASSERT_TRUE(hidden[n - 1].Read(0, 512, &read)) << "node " << n;
  }

  ASSERT_EQ(PathsValue("HidePaths", "", {kHostA}, targets[1]), 0);
  for (size_t n = 1; n <= 2; ++n) {
    const std::vector<uint8_t> data(512, static_cast<uint8_t>(0x30 + n));
    EXPECT_FALSE(hidden[n - 1].Read(0, 512, &read)) << "the hidden initiator read through node " << n;
    EXPECT_FALSE(hidden[n - 1].Write(0, data)) << "and wrote through node " << n;
    EXPECT_FALSE(LogsInTo(n, targets[n], kHostA)) << "node " << n;
    // What the exposed initiator writes through this node, it reads through the other.
    ASSERT_TRUE(exposed[n - 1].Write(0, data)) << "node " << n;
    ASSERT_TRUE(exposed[2 - n].Read(0, 512, &read)) << "node " << 3 - n;
    EXPECT_EQ(read, data) << "written through node " << n;
  }
}

// A mirrored volume is masked on every node before its device exists there: a login tried
// through either node all through its creation is never admitted (it finds no target, then a
// target that refuses it), where before the masking came seconds after the targets.
TEST_F(ProviderMirroredVolumes, ALoginTriedWhileAMirroredVolumeIsMadeIsRefusedOnEveryNode) {
  const std::string names[] = {
      "iqn.2026-12.local.lumivane:" + StorageNodes::AddressOf(1) + "-early-ha1",
      "iqn.2026-12.local.lumivane:0x7f" + StorageNodes::AddressOf(2).substr(3) + "-early-ha2"};
  // Each refusal is an event the node saves: a node is tried until it has refused a hundred
  // times, from the first moment its target stands on.
  constexpr int kRefusalsEach = 100;
  std::atomic<bool> made{false};
  std::atomic<int> admitted{0}, tries{0};
  std::atomic<int> refused[2] = {0, 0};
  std::thread prober([&] {
    while (!made && (refused[0] < kRefusalsEach || refused[1] < kRefusalsEach)) {
      for (size_t n = 1; n <= 2; ++n) {
        if (refused[n - 1] >= kRefusalsEach) continue;
        const test_support::StorageNode& node = nodes_.node(n);
        storage_service::e2e::IscsiSession session;
        std::string error;
        ++tries;
        if (session.Connect(node.iscsi_port, names[n - 1], kHostA, &error, nullptr, node.address)) {
          ++admitted;
        } else if (error.find(kNotAllowed) != std::string::npos) {
          ++refused[n - 1];
        }
      }
    }
  });
  const RunResult created = Create("early", std::to_string(8 * kMiB), ",InPool=" + ConcretePool("duo"));
  made = true;
  prober.join();
  ASSERT_EQ(ReturnValueOf(created, "CreateOrModifyElementFromStoragePool"), 0) << created.output;
  EXPECT_EQ(MirrorTargetOf(1, "early"), names[0]);
  EXPECT_EQ(MirrorTargetOf(2, "early"), names[1]);
  EXPECT_EQ(admitted.load(), 0) << "of " << tries.load() << " logins tried";
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_GT(refused[n - 1].load(), 0) << "no login was tried while node " << n << "'s target stood";
  }
  for (size_t n = 1; n <= 2; ++n) {
    const std::vector<std::string> rules = RuleNamesOf(n);
    ASSERT_GE(rules.size(), 2u) << "node " << n;
    EXPECT_EQ(rules.back(), "SMI-S_masking_" + names[n - 1]) << "node " << n;
    const std::string partners = rules[rules.size() - 2];
    EXPECT_EQ(partners.substr(partners.find(' ')), " partner connection") << "node " << n << " admits its partner first";
  }
}

}  // namespace
}  // namespace cim_provider_e2e
