// The mirrored-device creation driven by name as a script drives it, on two and three real
// storage nodes (127.B.0.N, standard ports, each with the mirror plug-in): what the creation
// leaves serves as one mirror, and a creation that cannot finish says why.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "automation/core/server/tests/mirrored_creation_bag.h"
#include "automation/core/server/tests/script_checks.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "tests/support/storage_nodes.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;
using storage_service::e2e::IscsiSession;
using test_support::StorageNodes;

constexpr char kDevice[] = "Duplane1";
// The size of every node's image, in MiB.
constexpr uint64_t kImageMib = 8;
constexpr auto kInStepLimit = std::chrono::seconds(60);

// The value of `name=` on a line of a reply's text; "" when it has none.
std::string ValueOf(const std::string& reply, const std::string& name) {
  const std::string key = "\n" + name + "=";
  const size_t start = reply.find(key);
  if (start == std::string::npos) return {};
  const size_t from = start + key.size();
  return reply.substr(from, reply.find_first_of("\r\n", from) - from);
}

// The CHAP values the bag gives each node's target: node 1 one-way, node 2 mutual, node 3 none.
IscsiSession::Chap ChapOf(size_t n, bool wrong = false) {
  IscsiSession::Chap chap;
  if (n == 1) chap = {"n1user", "n1-secret-0001", "", ""};
  if (n == 2) chap = {"n2user", "n2-secret-0002", "n2target", "n2-mutual-0002"};
  if (wrong) chap.secret += "-wrong";
  return chap;
}

class MirroredCreationNodesTest : public ScriptTest {
 protected:
  void TearDown() override {
    servers_.clear();
    ScriptTest::TearDown();
    nodes_.reset();
  }

  // Nodes 1 to `count` started with the mirror plug-in and no demo device, the test's own
  // connection logged in to each.
  void StartNodes(size_t count) {
    nodes_ = std::make_unique<StorageNodes>(count, test_support::NodeOptions{std::nullopt, {}, 30000});
    std::string error;
    ASSERT_TRUE(nodes_->StartAll(&error)) << error;
    for (size_t n = 1; n <= count; ++n) ASSERT_NO_FATAL_FAILURE(LogInTo(n));
  }
  void LogInTo(size_t n) {
    CLVResponse reply(Profile::kAutomation);
    ASSERT_EQ(LumivaneFacade::Login(HostOf(n), &reply, "root", PasswordOf(n)), 0) << "node " << n;
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  }
  static HostID HostOf(size_t n) { return HostID(StorageNodes::AddressOf(n), "3261"); }
  std::string PasswordOf(size_t n) const {
    std::ifstream file(nodes_->node(n).data_folder + "/control_password");
    std::string password;
    std::getline(file, password);
    return password;
  }
  // The end of every node's log, to show why a creation failed.
  std::string NodeLogs() const {
    std::string logs;
    for (size_t n = 1; n <= nodes_->count(); ++n) {
      std::ifstream file(nodes_->node(n).data_folder + "/logs/service.log");
      const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      logs += "\n--- node " + std::to_string(n) + "\n" + (text.size() > 4000 ? text.substr(text.size() - 4000) : text);
    }
    return logs;
  }
  std::string Line(size_t n, const std::string& line) { return PrepareLine(HostOf(n), line); }

  // The nodes of the bag: their passwords, the images folder every node has, 8 MiB images.
  CreationNodes Nodes() const {
    CreationNodes nodes;
    for (size_t n = 1; n <= nodes_->count(); ++n) {
      nodes.passwords.push_back(PasswordOf(n));
      nodes.folders.push_back("C:\\images");
    }
    nodes.image_mib = std::to_string(kImageMib);
    return nodes;
  }

  // Node `n`'s server object, logged in.
  LateBoundCaller Connected(size_t n) {
    servers_.push_back(Server(StorageNodes::AddressOf(n), 3261, PasswordOf(n)));
    LateBoundCaller caller(servers_.back().get());
    EXPECT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
    return caller;
  }

  static HRESULT Create(LateBoundCaller& server, const com::Ptr<IDispatch>& bag, Variant* device) {
    return server.Method("CreateDevice", {Variant::Text("ignored"), Variant::Text("ignored"), Variant::Int32(101),
                                          Variant::Dispatch(bag.get())},
                         device);
  }

  // Waits until every node reports its device in step with every partner over live links.
  void WaitInStep(const std::string& device) {
    const auto deadline = std::chrono::steady_clock::now() + kInStepLimit;
    std::string description;
    for (;;) {
      bool ready = true;
      for (size_t n = 1; n <= nodes_->count() && ready; ++n) {
        description = Line(n, "control " + device + " -GetDeviceInfo:\"\"");
        ready = ValueOf(description, "ha_synch_status") == "1";
        for (size_t k = 1; k < nodes_->count() && ready; ++k) {
          const std::string partner = "ha_partner_node" + std::to_string(k);
          ready = ValueOf(description, partner + "_is_exist_sync_valid_connection") == "1" &&
                  ValueOf(description, partner + "_sync_status") == "1";
        }
      }
      if (ready) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the nodes did not come in step: " << description;
      // The nodes synchronise on their own threads; ask again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // Waits until node `n`'s target takes a login with the CHAP values the bag gives it.
  void WaitServing(size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + kInStepLimit;
    const IscsiSession::Chap chap = ChapOf(n);
    for (;;) {
      IscsiSession session;
      std::string error;
      if (LogsInTo(n, MirroredCreationTarget(n), chap.name.empty() ? nullptr : &chap, &session, &error)) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "node " << n << " serves no client: " << error;
      // The node lets clients in on its own thread; try again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // A libiscsi login to node `n`'s target `target` with `chap` (none when null).
  bool LogsInTo(size_t n, const std::string& target, const IscsiSession::Chap* chap, IscsiSession* session,
                std::string* error) {
    return session->Connect(StorageNodes::kIscsiPort, target, kScriptInitiator, error, chap,
                            StorageNodes::AddressOf(n));
  }

  // What node `n` has of a creation: its device names and target names, in listed order.
  std::vector<std::string> Made(size_t n) {
    std::vector<std::string> made;
    const std::pair<const char*, const char*> lists[] = {{"list -what:\"devices\"", "DeviceName="},
                                                         {"list -what:\"targets\"", "TargetName="}};
    for (const auto& [list, field] : lists) {
      const std::string reply = Line(n, list);
      for (size_t at = 0; (at = reply.find('\n', at)) != std::string::npos;) {
        const size_t start = ++at;
        const std::string line = reply.substr(start, reply.find_first_of("\r\n", start) - start);
        if (line.rfind(field, 0) == 0) made.push_back(line);
      }
    }
    return made;
  }
  // The files of node `n`'s images folder.
  std::vector<std::string> ImageFiles(size_t n) const {
    std::vector<std::string> files;
    const std::string folder = nodes_->node(n).data_folder + "/volumes/C/images";
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  // The checks of a created mirror on every node; `count` nodes.
  void ExpectServingMirror(IDispatch* created);

  std::unique_ptr<StorageNodes> nodes_;
  std::vector<com::Ptr<IDispatch>> servers_;
};

void MirroredCreationNodesTest::ExpectServingMirror(IDispatch* created) {
  const size_t count = nodes_->count();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(TextProperty(created, "Name"), kDevice);
  EXPECT_EQ(TextProperty(created, "DeviceType"), "Du Plane");
  const std::string id = TextProperty(created, "DeviceId");

  // Listed on every node, on the target the creation named after the node.
  for (size_t n = 1; n <= count; ++n) {
    if (n > 1) Connected(n);
    IDispatch* on = n == 1 ? servers_.front().get() : servers_.back().get();
    com::Ptr<IDispatch> device = DeviceNamed(on, kDevice);
    ASSERT_TRUE(device.get()) << "node " << n << " lists " << ::testing::PrintToString(Names(on, "Devices"));
    EXPECT_EQ(TextProperty(device.get(), "TargetName"), MirroredCreationTarget(n)) << "node " << n;
    // The size of the storage it serves, not of its header file.
    EXPECT_EQ(TextProperty(device.get(), "Size"), std::to_string(kImageMib << 20)) << "node " << n;
    // The node's plug-in admitted its partners' links on its target as it opened the device.
    std::ifstream targets(nodes_->node(n).data_folder + "/config/targets.conf");
    const std::string kept((std::istreambuf_iterator<char>(targets)), std::istreambuf_iterator<char>());
    EXPECT_NE(kept.find("allow for partner(s) of " + MirroredCreationTarget(n)), std::string::npos)
        << "node " << n << ": " << kept;
  }

  // The partners with their channels, read twice: a Refresh keeps them.
  com::Ptr<IUnknown> mirrored;
  ASSERT_EQ(created->QueryInterface(IID_IHADevice, mirrored.OutVoid()), S_OK);
  std::vector<std::string> partnerTargets, partnerAddresses;
  for (size_t k = 2; k <= count; ++k) {
    partnerTargets.push_back(MirroredCreationTarget(k));
    partnerAddresses.push_back(StorageNodes::AddressOf(k));
  }
  for (int pass = 0; pass < 2; ++pass) {
    com::Ptr<IDispatch> partners(Property(created, "Partners")->pdispVal);
    ASSERT_TRUE(partners.get());
    EXPECT_EQ(Texts(partners.get(), "TargetName"), partnerTargets) << "pass " << pass;
    size_t k = 0;
    LateBoundCaller(partners.get()).ForEach([&](const VARIANT& element) {
      ASSERT_EQ(element.vt, VT_DISPATCH);
      com::Ptr<IDispatch> sync(Property(element.pdispVal, "SynchronizationChannels")->pdispVal);
      com::Ptr<IDispatch> heartbeat(Property(element.pdispVal, "HeartbeatChannels")->pdispVal);
      const std::string address = k < partnerAddresses.size() ? partnerAddresses[k] : "";
      EXPECT_EQ(Texts(sync.get(), "IPAddress"), std::vector<std::string>{address}) << "pass " << pass;
      EXPECT_EQ(Texts(sync.get(), "Port"), std::vector<std::string>{"3260"}) << "pass " << pass;
      EXPECT_EQ(Texts(heartbeat.get(), "IPAddress"), std::vector<std::string>{address}) << "pass " << pass;
      EXPECT_EQ(Texts(heartbeat.get(), "Port"), std::vector<std::string>{"3260"}) << "pass " << pass;
      ++k;
    });
    ASSERT_EQ(LateBoundCaller(created).Method("Refresh", {}), S_OK);
  }

  // A node serves its clients once it is in step (the first synchronisation may still run),
  // and a moment later, when its restore has let clients in.
  ASSERT_NO_FATAL_FAILURE(WaitInStep(id));
  for (size_t n = 1; n <= count; ++n) ASSERT_NO_FATAL_FAILURE(WaitServing(n));
  // Each node's target takes the CHAP values given, and no wrong secret.
  for (size_t n = 1; n <= count; ++n) {
    const IscsiSession::Chap right = ChapOf(n), wrong = ChapOf(n, true);
    IscsiSession refused, taken;
    std::string error;
    if (!right.name.empty()) {
      EXPECT_FALSE(LogsInTo(n, MirroredCreationTarget(n), &wrong, &refused, &error)) << "node " << n;
      EXPECT_FALSE(LogsInTo(n, MirroredCreationTarget(n), nullptr, &refused, &error)) << "node " << n;
    }
    EXPECT_TRUE(LogsInTo(n, MirroredCreationTarget(n), right.name.empty() ? nullptr : &right, &taken, &error))
        << "node " << n << ": " << error;
    EXPECT_EQ(taken.CapacityBytes(), kImageMib << 20) << "node " << n;
  }
  // The creation gave each pair of nodes a link secret of its own: no node takes a session under
  // a partner's name that proves nothing (node 3's target asks nobody for CHAP), and none tells
  // its partners apart by their names alone.
  for (size_t n = 1; n <= count; ++n) {
    for (size_t k = 1; k <= count; ++k) {
      if (k == n) continue;
      IscsiSession impostor;
      std::string error;
      EXPECT_FALSE(impostor.Connect(StorageNodes::kIscsiPort, MirroredCreationTarget(n), MirroredCreationTarget(k), &error,
                                    nullptr, StorageNodes::AddressOf(n)))
          << "node " << n << " took a session by node " << k << "'s name";
    }
    std::ifstream log(nodes_->node(n).data_folder + "/logs/service.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty()) << "node " << n << " has no log";
    EXPECT_EQ(text.find("told apart by the initiator name only"), std::string::npos) << "node " << n;
  }

  // Written through node 1, read through the others.
  std::vector<uint8_t> block(4096);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + count);
  {
    IscsiSession first;
    std::string error;
    const IscsiSession::Chap chap = ChapOf(1);
    ASSERT_TRUE(LogsInTo(1, MirroredCreationTarget(1), &chap, &first, &error)) << error;
    ASSERT_TRUE(first.Write(64, block));
    ASSERT_TRUE(first.SynchronizeCache());
  }
  for (size_t n = 2; n <= count; ++n) {
    IscsiSession other;
    std::string error;
    const IscsiSession::Chap chap = ChapOf(n);
    ASSERT_TRUE(LogsInTo(n, MirroredCreationTarget(n), chap.name.empty() ? nullptr : &chap, &other, &error)) << error;
    std::vector<uint8_t> read;
    ASSERT_TRUE(other.Read(64, static_cast<uint32_t>(block.size()), &read)) << "node " << n;
    EXPECT_EQ(read, block) << "node " << n;
  }

  // A real snapshot of the mirror: taken, listed, deleted.
  LateBoundCaller device(created);
  ASSERT_EQ(device.Method("TakeSnapshot", {Variant::Text("before"), Variant::Text("first one")}), S_OK)
      << device.failure().description;
  EXPECT_EQ(Names(created, "Snapshots"), std::vector<std::string>{"before"});
  Variant snapshots = Property(created, "Snapshots");
  Variant first;
  ASSERT_EQ(LateBoundCaller(snapshots->pdispVal).Default({Variant::Int32(0)}, &first), S_OK);
  const Variant snapshotId = Property(first->pdispVal, "Id");
  EXPECT_EQ(TextProperty(first->pdispVal, "description"), "first one");
  ASSERT_EQ(device.Method("DeleteSnapshot", {Variant::UInt32(snapshotId->ulVal)}), S_OK) << device.failure().description;
  EXPECT_EQ(Names(created, "Snapshots"), std::vector<std::string>{});
}

TEST_F(MirroredCreationNodesTest, TwoNodesServeTheCreatedMirror) {
  ASSERT_NO_FATAL_FAILURE(StartNodes(2));
  LateBoundCaller server = Connected(1);
  Variant device;
  ASSERT_EQ(Create(server, MirroredCreationBag(Nodes()), &device), S_OK) << server.failure().description << NodeLogs();
  ASSERT_EQ(device->vt, VT_DISPATCH);
  ExpectServingMirror(device->pdispVal);
}

TEST_F(MirroredCreationNodesTest, ThreeNodesServeTheCreatedMirror) {
  ASSERT_NO_FATAL_FAILURE(StartNodes(3));
  LateBoundCaller server = Connected(1);
  Variant device;
  // The first node holds the data; its partners copy it by their automatic synchronisation,
  // which a node whose automatic synchronisation is off would leave to a person.
  ASSERT_EQ(Create(server,
                   MirroredCreationBag(Nodes(), {{"InitializationMethod", "SyncFromFirst"},
                                                 {"secondNodeAutoSynchEnabled", "1"}}),
                   &device),
            S_OK)
      << server.failure().description << NodeLogs();
  ASSERT_EQ(device->vt, VT_DISPATCH);
  ExpectServingMirror(device->pdispVal);
}

// A creation that cannot finish fails with its reason (a partner's own, for a partner that
// refused the login or cannot be reached) before it leaves anything on the first node, which
// would serve clients, and takes off the partner what it made there: the first node's image
// folder missing fails the creation after the partner made its image, devices and target. An
// image of no size is refused before anything is made. Before, the partner kept what it had
// made, and a partner's refusal read "Can't connect".
TEST_F(MirroredCreationNodesTest, ACreationThatCannotFinishSaysWhyAndLeavesTheFirstNodeUntouched) {
  ASSERT_NO_FATAL_FAILURE(StartNodes(2));
  LateBoundCaller server = Connected(1);
  struct Case {
    const char* label;
    Pairs changes;
    bool secondNodeDown;
    std::string failure;
    const char* firstImage = nullptr;  // the first node's image, when not the usual one
    const char* imageMib = "16";
  };
  const Case cases[] = {
      {"a partner's wrong password", {{"secondNodePartnerPassword", "not-the-password"}}, false,
       "Error: \n200 " + StorageNodes::AddressOf(2) +
           ": 104 The user name and password, or the CHAP response, were not accepted. "},
      {"an image folder the partner lacks", {{"secondNodeImagePath", "C:\\missing"}}, false,
       "Error: \n200 Failed: invalid path provided. "},
      {"an image folder the first node lacks", {}, false, "Error: \n200 Failed: invalid path provided. ",
       "C:\\missing\\disk.img"},
      {"an image of no size", {}, false,
       "Error: \n200 Invalid image size! The image of each node needs a size of at least 1 MB. ", nullptr, "0"},
      {"a partner that is down", {}, true,
       "Error: \n200 " + StorageNodes::AddressOf(2) + ": Lumivane service not found on " + StorageNodes::AddressOf(2) +
           ":3261. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.secondNodeDown) nodes_->Kill(2);
    // The partner's image goes where its image folder says.
    std::map<size_t, const char*> images;
    std::string image;
    for (const auto& [name, value] : c.changes) {
      if (name == "secondNodeImagePath") image = value + "\\disk.img";
    }
    if (!image.empty()) images[2] = image.c_str();
    if (c.firstImage != nullptr) images[1] = c.firstImage;
    CreationNodes nodes = Nodes();
    nodes.image_mib = c.imageMib;
    Variant device;
    ExpectFailure(server, Create(server, MirroredCreationBag(nodes, c.changes, images), &device), kError, c.failure);
    EXPECT_EQ(Made(1), std::vector<std::string>{});
    EXPECT_EQ(ImageFiles(1), std::vector<std::string>{});
    if (!c.secondNodeDown) {
      EXPECT_EQ(Made(2), std::vector<std::string>{});
      EXPECT_EQ(ImageFiles(2), std::vector<std::string>{});
    }
  }
}

// A partner killed while the creation runs on it: the creation fails as a lost connection, and
// the first node, whose turn comes after the partners', has nothing of it.
TEST_F(MirroredCreationNodesTest, APartnerKilledDuringTheCreationFailsItBeforeTheFirstNodeServes) {
  ASSERT_NO_FATAL_FAILURE(StartNodes(2));
  LateBoundCaller server = Connected(1);
  const std::string mirrorHeader = nodes_->node(2).data_folder + "/volumes/C/images/disk_HA.lvdsk";
  std::atomic<bool> done{false};
  std::thread killer([&] {
    // The partner's mirror header is written just before its mirrored device is added.
    while (!done && !std::filesystem::exists(mirrorHeader)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done) nodes_->Kill(2);
  });
  Variant device;
  const HRESULT hr = Create(server, MirroredCreationBag(Nodes()), &device);
  done = true;
  killer.join();
  EXPECT_EQ(hr, DISP_E_EXCEPTION);
  EXPECT_EQ(server.failure().description, "Error: \nConnection lost") << server.failure().scode;
  EXPECT_EQ(Made(1), std::vector<std::string>{});
  EXPECT_EQ(ImageFiles(1), std::vector<std::string>{});
}

// Two scripts create the same mirror at once: one of them makes it, the other is refused
// with the partner's reason; later tries under the same target names are refused before
// anything is made, and the mirror made serves on.
TEST_F(MirroredCreationNodesTest, OnlyOneOfTwoCreationsOfTheSameMirrorMakesIt) {
  ASSERT_NO_FATAL_FAILURE(StartNodes(2));
  LateBoundCaller first = Connected(1);
  const com::Ptr<IDispatch> bagA = MirroredCreationBag(Nodes());
  Variant madeA;
  HRESULT hrA = E_FAIL, hrB = E_FAIL;
  std::string failedB, madeIdB;
  // The other script runs on a thread of its own with objects it makes there: the library's
  // objects answer the thread that made them only.
  std::thread other([&] {
    CoInitialize(nullptr);
    {
      LateBoundCaller second(Server(StorageNodes::AddressOf(1), 3261, PasswordOf(1)).get());
      EXPECT_EQ(second.Method("Connect", {}), S_OK) << second.failure().description;
      Variant madeB;
      hrB = Create(second, MirroredCreationBag(Nodes()), &madeB);
      failedB = second.failure().description;
      if (hrB == S_OK) madeIdB = TextProperty(madeB->pdispVal, "DeviceId");
    }
    CoUninitialize();
  });
  hrA = Create(first, bagA, &madeA);
  other.join();
  ASSERT_NE(hrA == S_OK, hrB == S_OK) << first.failure().description << " / " << failedB;
  // The later one finds the partner's image, or the target of either node, taken: which it
  // meets first depends on how far the other had got.
  const std::string lost = hrA == S_OK ? failedB : first.failure().description;
  const auto targetTaken = [](size_t n) {
    return "Error: \n200 Target " + MirroredCreationTarget(n) + " already exists on " +
           StorageNodes::AddressOf(n) + ". ";
  };
  EXPECT_TRUE(lost == "Error: \n200 Failed: file already exists. " || lost == targetTaken(1) ||
              lost == targetTaken(2))
      << lost;
  // Made again, with the same images or with others, under target names that are taken.
  const std::map<size_t, const char*> others = {{1, "C:\\images\\disk2.img"}, {2, "C:\\images\\disk2.img"}};
  for (const auto& images : {std::map<size_t, const char*>{}, others}) {
    Variant again;
    ExpectFailure(first, Create(first, MirroredCreationBag(Nodes(), {}, images), &again), kError,
                  "Error: \n200 Target " + MirroredCreationTarget(1) + " already exists on " + StorageNodes::AddressOf(1) + ". ");
  }
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(Made(n), (std::vector<std::string>{"DeviceName=Vorlanset1", "DeviceName=Duplane1",
                                                 "TargetName=" + MirroredCreationTarget(n)}))
        << "node " << n;
  }
  ASSERT_NO_FATAL_FAILURE(WaitInStep(hrA == S_OK ? TextProperty(madeA->pdispVal, "DeviceId") : madeIdB));
  ASSERT_NO_FATAL_FAILURE(WaitServing(1));
}

}  // namespace
}  // namespace lumivanex::testing
