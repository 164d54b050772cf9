// The device creators, snapshots and the log-structured device object, driven by name as a
// script drives them, against a control peer of the test's own for the plug-ins and replies
// the storage service does not have.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "automation/core/server/tests/script_checks.h"
#include "platform/os/clock.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;
using PeerReply = storage_service::control::ControlReply;
using Fields = std::vector<std::pair<std::string, std::string>>;

// This one name is both "DeviceName" and "DeviceId" in the mirror fixture's listing, and the
// snapshot tests build their exact "control Duplane7 ..." lines from it, so listing and lines
// change together.
constexpr char kMirror[] = "Duplane7";
// How long a poll line may take to arrive before the test gives up moving the clock.
constexpr uint32_t kPollLineTimeoutMs = 60000;

// A reply whose fields describe one device each: every device starts at its "DeviceName".
PeerReply DeviceList(const std::vector<Fields>& devices) {
  PeerReply reply;
  for (const Fields& device : devices) {
    // The devices are flattened into one run of fields with no separator between them, so
    // "DeviceName" must be the first pair of each device and the order of the pairs has to be
    // kept. An empty list gives a reply with no fields.
    for (const auto& [name, value] : device) reply.Field(name, value);
  }
  return reply;
}

PeerReply Answer(const std::string& key, const std::string& value) { return PeerReply().Field(key, value); }

// Gives each test a started peer that lists four plug-ins and no devices. A test sets the replies
// it needs before the call that triggers them, logs in through Connected(), and then checks both
// what the script sees and the lines the peer received.
class CreatorPeerTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // peer.
    ASSERT_TRUE(peer_.Start(&error)) << error;
    PeerReply plugins;
    // Which names stand here matters to the tests: device type 104 is expected to be refused
    // because its plug-in is not among them.
    for (const char* name : {"Vorlanset", "VTL", "lsfs", "Duplane"}) plugins.Field("symlink", name);
    peer_.Reply(Match::kExact, "list -what:\"plugins\"", plugins);
    ListDevices({});
  }
  void TearDown() override {
    // Released by hand so that the object goes before the base fixture's teardown; as a plain
    // member it would live until the fixture itself is destroyed, after that teardown.
    server_.Reset();
    ScriptTest::TearDown();
  }
  void ListDevices(const std::vector<Fields>& devices) {
    // A later reply for the same line takes the place of the earlier one, which is how a test
    // swaps the empty listing for its own.
    peer_.Reply(Match::kExact, "list -what:\"devices\"", DeviceList(devices));
  }
  // The server object, logged in to the peer.
  LateBoundCaller Connected() {
    // Kept in the fixture because tests also look up devices through server_, not just through the
    // returned caller.
    server_ = Server("127.0.0.1", peer_.control_port(), peer_.password());
    LateBoundCaller caller(server_.get());
    // ASSERT_EQ cannot be used in a function that returns a value, so a failed Connect is recorded
    // here and the test carries on.
    EXPECT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
    return caller;
  }
  // The lines received that start with `prefix`, in order.
  std::vector<std::string> LinesFrom(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : peer_.Lines()) {
      // Searching backwards from position 0 can match at the very start only, so this is a prefix
      // test: "add" finds "add Mydisk4 ..." but not a line with "add" further on.
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  ScriptedControlPeer peer_;
  com::Ptr<IDispatch> server_;
};

TEST_F(CreatorPeerTest, TapeLibraryHeadersAndCustomDevicesGoOutAsTheirLines) {
  LateBoundCaller server = Connected();
  com::Ptr<IDispatch> header = Bag({{"Pattern", "lib"}});
  // Matched by prefix so that any form of the line gets an answer; the exact text is checked
  // afterwards from the lines received.
  peer_.Reply(Match::kPrefix, "control VTL", PeerReply());
  ASSERT_EQ(server.Method("CreateFile", {Variant::Text("C:\\tapes"), Variant::Text("lib1"), Variant::Int32(3),
                                         Variant::Dispatch(header.get())}),
            S_OK)
      << server.failure().description;
  // Folder and name are joined and given ".lvdsk", and the pattern "lib" becomes "lib.vtlp".
  // Comparing with a one-element vector also proves that the line went out once.
  EXPECT_EQ(LinesFrom("control VTL"),
            std::vector<std::string>{"control VTL -headercreate:\"C:\\tapes\\lib1.lvdsk\" -pattern:\"lib.vtlp\""});
  com::Ptr<IDispatch> noPattern = Bag({});
  ExpectFailure(server, server.Method("CreateFile", {Variant::Text("C:"), Variant::Text("x"), Variant::Int32(3), Variant::Dispatch(noPattern.get())}),
                kError, "Error: \nPattern parameter is empty.");

  // A device of the script's own plug-in: one raw line, named after the plug-in's devices,
  // whatever their case; a suffix beyond 32 bits is no number of that name.
  ListDevices({{{"DeviceName", "Mydisk1"}}, {{"DeviceName", "MYDISK3"}}, {{"DeviceName", "mydisk99999999999"}},
               {{"DeviceName", "Mydisk"}}, {{"DeviceName", "other8"}}});
  PeerReply made;
  // The listing has no "Mydisk4" and no type "Custom", so the name and type checked below can come
  // from this body alone.
  made.xmlBody = "<response><Device><DeviceName>Mydisk4</DeviceName><DeviceType>Custom</DeviceType></Device></response>";
  // The usable suffixes are 1 and 3, matched without regard to case; the bare "Mydisk", the
  // oversized number and "other8" do not count. The new name takes the highest plus one, 4, and
  // does not fill the gap at 2.
  peer_.Reply(Match::kPrefix, "add Mydisk4", made);
  com::Ptr<IDispatch> custom = Bag({{"plugin", "Mydisk"}, {"file", "C:\\d.img"}, {"size", "16"}});
  Variant device;
  ASSERT_EQ(server.Method("CreateDevice", {Variant::Text(""), Variant::Text(""), Variant::Int32(106), Variant::Dispatch(custom.get())},
                          &device),
            S_OK)
      << server.failure().description << ::testing::PrintToString(peer_.Lines());
  // The "plugin" pair goes into the device's name and is not repeated as a parameter; the other
  // pairs follow in the order of the bag.
  EXPECT_EQ(LinesFrom("add"), std::vector<std::string>{"add Mydisk4 -file:\"C:\\d.img\" -size:\"16\""});
  ASSERT_EQ(device->vt, VT_DISPATCH);
  EXPECT_EQ(TextProperty(device->pdispVal, "Name"), "Mydisk4");
  EXPECT_EQ(TextProperty(device->pdispVal, "DeviceType"), "Custom");

  com::Ptr<IDispatch> unnamed = Bag({{"file", "C:\\d.img"}});
  ExpectFailure(server, server.Method("CreateDevice", {Variant::Text(""), Variant::Text(""), Variant::Int32(106), Variant::Dispatch(unnamed.get())}, &device),
                kError, "Error: \nYou must specify plugin name. Example: AppendParam(\"plugin\", \"Vorlanset\");");
}

TEST_F(CreatorPeerTest, LogStructuredStorageIsCheckedBeforeItIsMade) {
  LateBoundCaller server = Connected();
  // Here "yes" means the path is free for a new storage, so the creation line may follow.
  peer_.Reply(Match::kPrefix, "control lsfs -Query:\"IsStorageValid\"", Answer("IsStorageValid", "yes"));
  peer_.Reply(Match::kPrefix, "control lsfs -Create:\"Storage\"", Answer("CreateDDStorage", "Completed"));
  struct Case {
    const char* blockSize;  // null: no "BlockSize" at all
    bool accepted;
  };
  // "4096 bytes" passes because the leading number is what counts, yet "00" is refused, so the
  // automatic size has to be written as a plain "0". An empty value and an absent one are refused
  // alike.
  const Case cases[] = {{"0", true},     {"512", true},  {"262144", true}, {"4096 bytes", true}, {"1024", false},
                        {"00", false},   {"", false},    {nullptr, false},  {"-512", false}};
  for (const Case& c : cases) {
    const std::string label = c.blockSize ? c.blockSize : "<none>";
    Fields pairs{{"Size", "64"}};
    // A null case leaves the pair out of the bag altogether, which is a different input from a
    // "BlockSize" with empty text.
    if (c.blockSize) pairs.emplace_back("BlockSize", c.blockSize);
    com::Ptr<IDispatch> bag = Bag(pairs);
    const size_t sent = peer_.Lines().size();
    const HRESULT hr = server.Method("CreateFile", {Variant::Text("C:"), Variant::Text("store"), Variant::Int32(4), Variant::Dispatch(bag.get())});
    if (c.accepted) {
      EXPECT_EQ(hr, S_OK) << label << ": " << server.failure().description;
      // An accepted size costs two lines, the validity query and then the creation.
      EXPECT_EQ(peer_.Lines().size(), sent + 2) << label;
    } else {
      ExpectFailure(server, hr, kError,
                    "Error: \n200 Incorrect block size! Possible values: 0(auto), 512, 4096, 8192, 16384, 32768, 65536, "
                    "131072, 262144. ");
      EXPECT_EQ(peer_.Lines().size(), sent) << label << ": nothing is sent";
    }
  }
  const std::vector<std::string> creations = LinesFrom("control lsfs -Create:");
  // front() on an empty vector is undefined, so the test stops here if no creation was sent.
  ASSERT_FALSE(creations.empty());
  // The first line belongs to the first row of the table, hence block size "0"; reordering the
  // rows changes what is expected here. The bag held no "DefferedCreation", so the "yes" is the
  // library's default.
  EXPECT_EQ(creations.front(),
            "control lsfs -Create:\"Storage\" -DataPath:\"C:\\store.spsp\" -Size:\"64\" -BlockSize:\"0\" -DefferedCreation:\"yes\"");
  EXPECT_EQ(LinesFrom("control lsfs -Query:").front(),
            "control lsfs -Query:\"IsStorageValid\" -DataPath:\"C:\\store.spsp\" -CheckExisting:\"no\"");

  // A storage that exists already is not made again; a script's "no" stays "no".
  peer_.Reply(Match::kPrefix, "control lsfs -Query:\"IsStorageValid\"", Answer("IsStorageValid", "no"));
  // Counted before the call, since the accepted sizes above have already left creation lines
  // behind.
  const size_t made = LinesFrom("control lsfs -Create:").size();
  com::Ptr<IDispatch> existing = Bag({{"Size", "64"}, {"BlockSize", "4096"}, {"DefferedCreation", "no"}});
  ExpectFailure(server, server.Method("CreateFile", {Variant::Text("C:"), Variant::Text("store"), Variant::Int32(4), Variant::Dispatch(existing.get())}),
                kError, "Error: \n200 Storage already exists!. ");
  EXPECT_EQ(LinesFrom("control lsfs -Create:").size(), made);
}

TEST_F(CreatorPeerTest, ARefusedOrLostCreationReachesTheScriptAsSuch) {
  LateBoundCaller server = Connected();
  PeerReply refused = PeerReply::Failure(201, "Failed");
  // The script is shown the code with this description, not the "Failed" the reply was made with.
  refused.description = "the volume is full";
  // With no devices listed, the first name for type 100 ends in 1.
  peer_.Reply(Match::kPrefix, "add Vorlanset1", refused);
  com::Ptr<IDispatch> bag = Bag({});
  Variant device;
  ExpectFailure(server, server.Method("CreateDevice", {Variant::Text("C:"), Variant::Text("d"), Variant::Int32(100), Variant::Dispatch(bag.get())}, &device),
                kError, "Error: \n201 the volume is full. ");
  // A device type whose plug-in the server does not list: refused once the name is made.
  com::Ptr<IDispatch> ram = Bag({});
  ExpectFailure(server, server.Method("CreateDevice", {Variant::Text(""), Variant::Text(""), Variant::Int32(104), Variant::Dispatch(ram.get())}, &device),
                kPluginNotSupported, "Plugin does not support.\n");
  // The one line is the refused Vorlanset1; the unsupported type was stopped before anything was
  // sent.
  EXPECT_EQ(LinesFrom("add").size(), 1u);
  // A creation that is not answered is a lost connection, never a success.
  peer_.CloseAt(Match::kPrefix, "add Vorlanset1", 2);
  com::Ptr<IDispatch> again = Bag({});
  ExpectFailure(server, server.Method("CreateDevice", {Variant::Text("C:"), Variant::Text("d"), Variant::Int32(100), Variant::Dispatch(again.get())}, &device),
                kConnectionLost, "Connection lost\n");
}

// Adds one device that supports snapshots, and a manual clock so that the waits between status
// polls take no real time.
class MirrorSnapshotTest : public CreatorPeerTest {
 protected:
  void SetUp() override {
    // Has to run first: it starts the peer and sets the empty listing that the next call replaces.
    CreatorPeerTest::SetUp();
    ListDevices({{{"DeviceName", kMirror}, {"DeviceId", kMirror}, {"DeviceType", "Du Plane"},
                  {"ha_is_storage_snapshot_supported", "yes"}}});
  }
  // `line`'s reply says "Pending" `pending` times, then "Completed".
  void CompleteAfter(const std::string& line, const std::string& key, int pending) {
    // The responder outlives this call and may be copied, so the count is shared between copies;
    // it is atomic because replies may be made on another thread than the test's.
    auto polls = std::make_shared<std::atomic<int>>(0);
    peer_.Respond(Match::kExact, line, [=](const std::string&) {
      // The count goes up before the comparison: with `pending` at 2, polls one and two say
      // "Pending" and the third "Completed", and with 0 the first poll completes.
      return Answer(key, ++*polls > pending ? "Completed" : "Pending");
    });
  }
  // Runs `call` with the manual clock in force, moving it on by each wait of the poll loop,
  // `waits` times, from a thread of its own: the wait after the n-th `polled` line.
  HRESULT Polled(const std::string& polled, int waits, const std::function<HRESULT()>& call) {
    os::ScopedClockOverride useClock(clock_);
    // Lines from earlier polling are left out of the count, so the mover waits for new ones only.
    const size_t before = peer_.CountLines(polled);
    std::thread mover([this, polled, before, waits] {
      for (int i = 1; i <= waits; ++i) {
        if (!peer_.WaitForLines(polled, before + i, kPollLineTimeoutMs)) return;
        // The poll line arrives before the loop starts to wait. Moving the clock in between would
        // be lost on a wait that begins afterwards, so the mover first makes sure someone is
        // blocked on it.
        clock_.AwaitBlockedWaiters(1);
        clock_.Advance(1000);
      }
    });
    const HRESULT hr = call();
    // A std::thread destroyed while joinable ends the process, and the mover must be done with the
    // clock before the override is lifted.
    mover.join();
    return hr;
  }

  os::ManualClock clock_;
};

TEST_F(MirrorSnapshotTest, ASnapshotIsTakenListedAndDeletedWhileItsCommandsArePolled) {
  LateBoundCaller server = Connected();
  com::Ptr<IDispatch> device = DeviceNamed(server_.get(), kMirror);
  ASSERT_TRUE(device.get());
  EXPECT_EQ(Property(device.get(), "IsSnapshotsSupported")->boolVal, VARIANT_TRUE);
  LateBoundCaller mirror(device.get());

  const std::string take = std::string("control ") + kMirror +
                           " -CreateSnapshot:\"\" -LUN:\"0\" -SnapshotName:\"s1\" -SnapshotDescription:\"first\" -Async:\"no\"";
  // The id in this reply, 17, is what the library must put in its status line, which the peer
  // answers by exact match.
  peer_.Reply(Match::kExact, take, Answer("CreateSnapshot", "Pending: cmdId=17"));
  const std::string created = std::string("control ") + kMirror + " -GetCreateSnapshotCmdStatus:\"\" -CmdId:\"17\"";
  CompleteAfter(created, "GetCreateSnapshotCmdStatus", 2);
  // Two "Pending" answers mean two waits, with the third poll ending the loop, so three status
  // lines are expected.
  EXPECT_EQ(Polled(created, 2, [&] { return mirror.Method("TakeSnapshot", {Variant::Text("s1"), Variant::Text("first")}); }), S_OK)
      << mirror.failure().description;
  EXPECT_EQ(peer_.CountLines(created), 3u);

  PeerReply list;
  list.xmlBody =
      "<response><is_device_busy>1</is_device_busy><snapshots>"
      "<snapshot id='5' name='s1' date='1300271906' description='first' SnapshotOffset='123:456'/>"
      "<snapshot id='6' name='s2' cpmapoffset='77'/></snapshots></response>";
  peer_.Reply(Match::kExact, std::string("control ") + kMirror + " -GetSnapshotsList:\"\"", list);
  Variant snapshots;
  ASSERT_EQ(mirror.Get("Snapshots", &snapshots), S_OK) << mirror.failure().description;
  EXPECT_EQ(Names(device.get(), "Snapshots"), (std::vector<std::string>{"s1", "s2"}));
  Variant first;
  // Items are counted from zero: index 0 is the snapshot "s1" with id 5.
  ASSERT_EQ(LateBoundCaller(snapshots->pdispVal).Method("Item", {Variant::Int32(0)}, &first), S_OK);
  EXPECT_EQ(Property(first->pdispVal, "Id")->ulVal, 5u);
  EXPECT_EQ(Property(first->pdispVal, "status")->ulVal, 1u);
  // Only the part of SnapshotOffset before the colon is shown: "123:456" gives "123".
  EXPECT_EQ(TextProperty(first->pdispVal, "Offset"), "123");
  EXPECT_EQ(TextProperty(first->pdispVal, "description"), "first");

  // Id 9 is not in the list the peer returns, which holds 5 and 6.
  ExpectFailure(mirror, mirror.Method("DeleteSnapshot", {Variant::UInt32(9)}), kSnapshotNotFound, "Snapshot not found\n");
  const std::string remove = std::string("control ") + kMirror + " -DeleteSnapshot:\"5\"";
  peer_.Reply(Match::kExact, remove, Answer("DeleteSnapshot", "Pending: cmdId=21"));
  // Completing on the first poll leaves nothing to wait for, so the deletion below runs without
  // the manual clock.
  CompleteAfter(std::string("control ") + kMirror + " -GetDeleteSnapshotCmdStatus:\"\" -CmdId:\"21\"",
                "GetDeleteSnapshotCmdStatus", 0);
  EXPECT_EQ(mirror.Method("DeleteSnapshot", {Variant::UInt32(5)}), S_OK) << mirror.failure().description;
  EXPECT_EQ(peer_.CountLines(remove), 1u);
}

TEST_F(MirrorSnapshotTest, PollsEndAfterThirtyAndCommandIdsAreChecked) {
  LateBoundCaller server = Connected();
  com::Ptr<IDispatch> device = DeviceNamed(server_.get(), kMirror);
  ASSERT_TRUE(device.get());
  LateBoundCaller mirror(device.get());
  // An empty name and description drop their parameters from the line, unlike the first test,
  // where both are sent.
  const std::string take = std::string("control ") + kMirror + " -CreateSnapshot:\"\" -LUN:\"0\" -Async:\"no\"";
  peer_.Reply(Match::kExact, take, Answer("CreateSnapshot", "Pending: cmdId=3"));
  const std::string polled = std::string("control ") + kMirror + " -GetCreateSnapshotCmdStatus:\"\" -CmdId:\"3\"";
  // Far more "Pending" answers than the loop will ask for, so it can end only by its own limit.
  CompleteAfter(polled, "GetCreateSnapshotCmdStatus", 1000);
  // Thirty polls have 29 waits between them. Asking for a thirtieth would leave the mover waiting
  // for a sleeper that never comes.
  ExpectFailure(mirror, Polled(polled, 29, [&] { return mirror.Method("TakeSnapshot", {Variant::Text(""), Variant::Text("")}); }),
                kError, "Error: \nTimeout while creating snapshot.");
  EXPECT_EQ(peer_.CountLines(polled), 30u);

  // A reply without a usable command id is not followed at all.
  const std::vector<std::string> ids = {"Pending: cmdId=", "Pending", "Pending: cmdId=x1", "Pending: cmdId=123456789012345678901"};
  // The ids are empty, absent, not a number, and 21 digits long, which is more than 64 bits can
  // hold. The error quotes the whole reply value, not just the id.
  for (const std::string& id : ids) {
    peer_.Reply(Match::kExact, take, Answer("CreateSnapshot", id));
    ExpectFailure(mirror, mirror.Method("TakeSnapshot", {Variant::Text(""), Variant::Text("")}), kError,
                  "Error: \nInvalid response command id. \"" + id + "\"");
  }
  EXPECT_EQ(peer_.CountLines(polled), 30u);
  // A snapshot name that would break the line is refused unsent.
  const size_t sent = peer_.Lines().size();
  // The quote would end the -SnapshotName value early. Invoke reports DISP_E_EXCEPTION for it, and
  // the library's own code travels in the exception's scode.
  EXPECT_EQ(mirror.Method("TakeSnapshot", {Variant::Text("a\"b"), Variant::Text("")}), DISP_E_EXCEPTION);
  EXPECT_EQ(mirror.failure().scode, kBadParameters) << mirror.failure().description;
  EXPECT_EQ(peer_.Lines().size(), sent);
}

TEST_F(CreatorPeerTest, ALogStructuredDeviceShowsItsFiguresAndItsSize) {
  ListDevices({{{"DeviceName", "lsfs2"}, {"DeviceId", "lsfs2"}, {"DeviceType", "LSFS Disk"}, {"DedupRatio", "3.5"},
                {"DeviceUserDataSize", "100"}, {"DeviceMetadataSize", "7"}, {"DevicePhysicalSize", "40"},
                {"size", "3072"}},
               {{"DeviceName", "paired"}, {"DeviceType", "Image file"}, {"ImageSizeLow", "0"}, {"ImageSizeHigh", "1"}},
               {{"DeviceName", "halved"}, {"DeviceType", "Image file"}, {"ImageSizeLow", "5"}}});
  Connected();
  com::Ptr<IDispatch> lsfs = DeviceNamed(server_.get(), "lsfs2");
  ASSERT_TRUE(lsfs.get());
  // "Size" is in bytes while the listed "size" is in megabytes: 3072 * 1048576 = 3221225472. The
  // device has no target in its listing, and a text property without a value reads "empty".
  const std::vector<std::pair<const char*, const char*>> figures = {
      {"DeduplicationRatio", "3.5"}, {"UserDataSize", "100"}, {"MetaDataSize", "7"}, {"AllocatedPhysicalSize", "40"},
      {"Size", "3221225472"}, {"TargetName", "empty"}};
  for (const auto& [property, value] : figures) EXPECT_EQ(TextProperty(lsfs.get(), property), value) << property;
  Variant missing;
  // A figure the listing does not carry is answered with S_FALSE, not with an error.
  EXPECT_EQ(LateBoundCaller(lsfs.get()).Get("DeviceFragmentedPercent", &missing), S_FALSE);
  // The high half counts units of 2^32, so high 1 and low 0 make 4294967296. The temporary pointer
  // lives to the end of the statement, which keeps the raw one valid during the call.
  EXPECT_EQ(TextProperty(DeviceNamed(server_.get(), "paired").get(), "Size"), "4294967296");
  // With the low half alone the size is not worked out, and 5 is not passed off as the whole.
  EXPECT_EQ(TextProperty(DeviceNamed(server_.get(), "halved").get(), "Size"), "empty");
}

}  // namespace
}  // namespace lumivanex::testing
