// A tape library's object, its tapes and slots, its header file and device, and the tape
// plug-in's patterns, driven by name as a script drives them against a control peer of the
// test's own (the storage service has no tape libraries). The peer's record shows every line
// each member sent, and that the refusals sent nothing.
#include <string>
#include <utility>
#include <vector>

#include "automation/core/server/tests/script_checks.h"
#include "platform/com/safearray.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;
using PeerReply = storage_service::control::ControlReply;

constexpr char kList[] = "list -what:\"devices\"";
constexpr char kListTapes[] = "control vtl-1 -ListTapes:\"\"";
constexpr char kListSlots[] = "control vtl-1 -ListSlots:\"\"";
constexpr char kGenBarcode[] = "control vtl-1 -GenBarcode:\"\"";

PeerReply Body(const std::string& xml) {
  PeerReply reply;
  reply.xmlBody = xml;
  return reply;
}

std::string Slot(const std::string& name, int type, const std::string& tape) {
  return "<slot><slotname>" + name + "</slotname><slottype>" + std::to_string(type) + "</slottype><tapename>" +
         tape + "</tapename></slot>";
}

class TapeLibraryPeerTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    PeerReply plugins;
    plugins.Field("symlink", "VTL");
    peer_.Reply(Match::kExact, "list -what:\"plugins\"", plugins);
    ListLibrary("3", "storage,T1,LTO4,2 GB,1 TB;drive,T2,LTO5,100 MB,1500 MB");
    peer_.Reply(Match::kExact, kListTapes,
                Body("<response><alltapes>T1,T2,T3</alltapes><tapesinuse>T1,T2</tapesinuse></response>"));
    peer_.Reply(Match::kExact, kListSlots,
                Body("<response>" + Slot("Slot_12", 2, "T1") + Slot("Slot_2", 4, "T2") + Slot("Slot_3", 3, "&lt;empty&gt;") +
                     "</response>"));
    peer_.Reply(Match::kExact, kGenBarcode, Body("<response><barcode>T9</barcode></response>"));
    server_ = Server("127.0.0.1", peer_.control_port(), peer_.password());
    server_caller_ = std::make_unique<LateBoundCaller>(server_.get());
    ASSERT_EQ(server_caller_->Method("Connect", {}), S_OK) << server_caller_->failure().description;
  }
  void TearDown() override {
    library_.Reset();
    server_caller_.reset();
    server_.Reset();
    ScriptTest::TearDown();
  }
  // The devices the peer lists: the library vtl-1 with `available` slots ("" for none given)
  // and `tapes` as its tapesinfo, and a library vtl-0 without slot counts.
  void ListLibrary(const std::string& available, const std::string& tapes) {
    PeerReply devices;
    devices.Field("DeviceName", "lib1").Field("DeviceType", "VTL").Field("DeviceId", "vtl-1");
    if (!available.empty()) devices.Field("slotsavailable", available);
    devices.Field("slotsdrive", "2").Field("slotsstorage", "99999999999").Field("tapesinfo", tapes);
    devices.Field("DeviceName", "lib0").Field("DeviceType", "VTL").Field("DeviceId", "vtl-0");
    peer_.Reply(Match::kExact, kList, devices);
  }
  // The library's object, found by its id (the lines its making sent are left out of Sent).
  LateBoundCaller Library(const char* id = "vtl-1") {
    Variant found;
    EXPECT_EQ(server_caller_->Method("Refresh", {}), S_OK);
    EXPECT_EQ(server_caller_->Method("GetDeviceByID", {Variant::Text(id)}, &found), S_OK)
        << server_caller_->failure().description;
    library_ = com::Ptr<IDispatch>(found->pdispVal);
    seen_ = peer_.Lines().size();
    return LateBoundCaller(library_.get());
  }
  // The lines the peer received since the library's object was made.
  std::vector<std::string> Sent() const {
    const std::vector<std::string> lines = peer_.Lines();
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(seen_), lines.end());
  }
  void Forget() { seen_ = peer_.Lines().size(); }
  static std::vector<std::string> Refresh() { return {kList, kListTapes, kListSlots}; }
  static std::vector<std::string> Around(const std::string& line) {
    std::vector<std::string> lines = Refresh();
    lines.push_back(line);
    for (const std::string& after : Refresh()) lines.push_back(after);
    return lines;
  }

  ScriptedControlPeer peer_;
  com::Ptr<IDispatch> server_;
  std::unique_ptr<LateBoundCaller> server_caller_;
  com::Ptr<IDispatch> library_;
  std::size_t seen_ = 0;
};

TEST_F(TapeLibraryPeerTest, CreateTapeChecksFirstThenSendsTheLibrarysLine) {
  LateBoundCaller library = Library();
  Variant tape;
  auto create = [&](LONG type, ULONGLONG size, ULONGLONG part) {
    return library.Method("CreateTape", {Variant::Int32(type), Variant::UInt64(size), Variant::UInt64(part),
                                         Variant::Dispatch(nullptr)},
                          &tape);
  };
  peer_.Reply(Match::kPrefix, "control vtl-1 -tapecreate:", PeerReply().Field("Create", "Completed"));
  ExpectFailure(library, create(3, 1000, 1001), kError, "Error: \nPart size cannot be larger then tape size.");
  EXPECT_EQ(Sent(), std::vector<std::string>{}) << "the check sends nothing";

  // The peer lists no T9 yet: accepted, but not found after the refresh.
  ExpectFailure(library, create(3, 1000, 1000), kDeviceNotFound, "Device not found\n");
  std::vector<std::string> expected = {kGenBarcode,
                                       "control vtl-1 -tapecreate:\"T9\" -tapetype:\"4\" -sizeinmbs:\"1000\" "
                                       "-maxDataFileSizeInMBs:\"1000\""};
  for (const std::string& line : Refresh()) expected.push_back(line);
  EXPECT_EQ(Sent(), expected);

  peer_.Reply(Match::kExact, kListTapes,
              Body("<response><alltapes>T1,T2,T3,T9</alltapes><tapesinuse>T1,T2</tapesinuse></response>"));
  Forget();
  ASSERT_EQ(create(9, 0, 500), S_OK) << library.failure().description;
  EXPECT_EQ(Sent()[1], "control vtl-1 -tapecreate:\"T9\" -tapetype:\"1\" -maxDataFileSizeInMBs:\"500\"");
  ASSERT_EQ(tape->vt, VT_DISPATCH);
  EXPECT_EQ(TextProperty(tape->pdispVal, "Barcode"), "T9");
  EXPECT_EQ(TextProperty(tape->pdispVal, "SlotType"), "Unknown");
  Forget();
  ASSERT_EQ(create(0, 0, 0), S_OK);
  EXPECT_EQ(Sent()[1], "control vtl-1 -tapecreate:\"T9\" -tapetype:\"1\"");

  // A barcode reply without a barcode stops before the tape is asked for.
  peer_.Reply(Match::kExact, kGenBarcode, Body("<response><barcode></barcode></response>"));
  Forget();
  ExpectFailure(library, create(0, 0, 0), kError, "Error: \nUnable to generate tape barcode. Wrong server response.");
  EXPECT_EQ(Sent(), std::vector<std::string>{kGenBarcode});
  // A refused one fails with the server's texts.
  peer_.Reply(Match::kExact, kGenBarcode, PeerReply::Failure(101, "No barcodes left"));
  Forget();
  EXPECT_EQ(create(0, 0, 0), DISP_E_EXCEPTION);
  EXPECT_EQ(library.failure().scode, kError);
  EXPECT_EQ(library.failure().description.rfind("Error: \n101 ", 0), 0u) << library.failure().description;
  EXPECT_NE(library.failure().description.find("No barcodes left."), std::string::npos) << library.failure().description;
}

TEST_F(TapeLibraryPeerTest, ALibraryWithoutAvailableSlotsCreatesNothingWithoutAsking) {
  for (const char* available : {"0", "", "many", "-0"}) {
    ListLibrary(available, "");
    LateBoundCaller library = Library();
    Variant tape;
    ExpectFailure(library,
                  library.Method("CreateTape", {Variant::Int32(0), Variant::UInt64(1), Variant::UInt64(1),
                                                Variant::Dispatch(nullptr)},
                                 &tape),
                  kError, "Error: \nThere are no available slots in the current library.");
    EXPECT_EQ(Sent(), std::vector<std::string>{}) << available;
  }
}

TEST_F(TapeLibraryPeerTest, RemoveTapeTakesTheSlotNumberOfAnOccupiedSlot) {
  LateBoundCaller library = Library();
  struct Case {
    const char* slot;
    const char* refusal;
  };
  const Case refusals[] = {{"", "Slot name is empty."},
                           {"slot_12", "Specified slot doesn't exist."},
                           {"Slot_3", "Specified slot is already empty."}};
  for (const Case& c : refusals) {
    Forget();
    ExpectFailure(library, library.Method("RemoveTape", {Variant::Text(c.slot)}), kError,
                  std::string("Error: \n").append(c.refusal));
    EXPECT_EQ(Sent(), Refresh()) << c.slot;
  }
  Forget();
  peer_.Reply(Match::kPrefix, "control vtl-1 -taperemove:", PeerReply().Field("TapeRemove", "Completed"));
  ASSERT_EQ(library.Method("RemoveTape", {Variant::Text("Slot_12")}), S_OK) << library.failure().description;
  EXPECT_EQ(Sent(), Around("control vtl-1 -taperemove:\"\" -slot:\"12\" -anySlotType:1"));
  // A result that is not "Completed" is a refusal.
  peer_.Reply(Match::kPrefix, "control vtl-1 -taperemove:", PeerReply().Field("TapeRemove", "Drive busy"));
  EXPECT_EQ(library.Method("RemoveTape", {Variant::Text("Slot_12")}), DISP_E_EXCEPTION);
  EXPECT_EQ(library.failure().scode, kError);
}

TEST_F(TapeLibraryPeerTest, InsertTapeRefusesInItsOrderAndSendsOnlyAFreeTapeForAnEmptySlot) {
  LateBoundCaller library = Library();
  struct Case {
    const char* tape;
    const char* slot;
    const char* refusal;
  };
  const Case refusals[] = {
      {"", "", "Barcode is empty."},
      {"T3", "", "Slot name is empty."},
      {"T7", "Slot_99", "Specified virtual tape doesn't exist."},
      {"T2", "Slot_99", "Specified virtual tape is already used."},
      {"T3", "Slot_99", "Specified slot doesn't exist."},
      {"T3", "Slot_12", "Specified slot doesn't empty."},
  };
  for (const Case& c : refusals) {
    Forget();
    ExpectFailure(library, library.Method("InsertTape", {Variant::Text(c.tape), Variant::Text(c.slot)}), kError,
                  std::string("Error: \n").append(c.refusal));
    EXPECT_EQ(Sent(), Refresh()) << c.tape << " " << c.slot;
  }
  Forget();
  peer_.Reply(Match::kPrefix, "control vtl-1 -tapeinsert:", PeerReply().Field("TapeInsert", "Completed"));
  ASSERT_EQ(library.Method("InsertTape", {Variant::Text("T3"), Variant::Text("Slot_3")}), S_OK)
      << library.failure().description;
  EXPECT_EQ(Sent(), Around("control vtl-1 -tapeinsert:\"T3\" -slot:\"3\" -anySlotType:1"));
  // A value the line cannot carry goes nowhere.
  peer_.Reply(Match::kExact, kListTapes,
              Body("<response><alltapes>T\"1</alltapes><tapesinuse></tapesinuse></response>"));
  Forget();
  EXPECT_EQ(library.Method("InsertTape", {Variant::Text("T\"1"), Variant::Text("Slot_3")}), DISP_E_EXCEPTION);
  EXPECT_EQ(library.failure().scode, kBadParameters);
  EXPECT_EQ(Sent(), Refresh());
}

TEST_F(TapeLibraryPeerTest, TapesAndSlotsAreLiveCollectionsOfRecordsThatStay) {
  LateBoundCaller library = Library();
  EXPECT_EQ(Property(library_.get(), "AvailableSlots")->lVal, 3);
  EXPECT_EQ(Property(library_.get(), "DriveSlots")->lVal, 2);
  EXPECT_EQ(Property(library_.get(), "StorageSlots")->lVal, 0) << "a count a LONG cannot hold";
  EXPECT_EQ(Property(library_.get(), "TransportSlots")->lVal, 0);
  EXPECT_EQ(Sent(), std::vector<std::string>{}) << "slot counts come from the record";

  const Variant tapes = Property(library_.get(), "Tapes");
  const Variant again = Property(library_.get(), "Tapes");
  ASSERT_EQ(tapes->vt, VT_DISPATCH);
  EXPECT_EQ(tapes->pdispVal, again->pdispVal) << "one collection for good";
  LateBoundCaller tapeList(tapes->pdispVal);
  EXPECT_EQ(Property(tapes->pdispVal, "Count")->lVal, 3);
  Variant first;
  ASSERT_EQ(tapeList.Method("Item", {Variant::Int32(0)}, &first), S_OK);
  EXPECT_EQ(TextProperty(first->pdispVal, "Barcode"), "T1");
  EXPECT_EQ(TextProperty(first->pdispVal, "SlotType"), "Storage");
  EXPECT_EQ(TextProperty(first->pdispVal, "TapeType"), "LTO4");
  EXPECT_EQ(Property(first->pdispVal, "Size")->ullVal, 1048576u);
  EXPECT_EQ(Property(first->pdispVal, "UsedSpace")->ullVal, 2048u);
  Variant free;
  ASSERT_EQ(tapeList.Method("Item", {Variant::Int32(2)}, &free), S_OK);
  EXPECT_EQ(TextProperty(free->pdispVal, "Barcode"), "T3");
  EXPECT_EQ(TextProperty(free->pdispVal, "SlotType"), "Unknown");
  EXPECT_EQ(TextProperty(free->pdispVal, "TapeType"), "");
  EXPECT_EQ(Property(free->pdispVal, "Size")->ullVal, 0u);
  Variant none;
  EXPECT_EQ(tapeList.Method("Item", {Variant::Int32(3)}, &none), DISP_E_EXCEPTION);
  EXPECT_EQ(tapeList.failure().scode, E_INVALIDARG) << "index Count";

  const Variant slots = Property(library_.get(), "Slots");
  EXPECT_EQ(Property(slots->pdispVal, "Count")->lVal, 3);
  Variant empty;
  ASSERT_EQ(LateBoundCaller(slots->pdispVal).Method("Item", {Variant::Int32(2)}, &empty), S_OK);
  EXPECT_EQ(TextProperty(empty->pdispVal, "Barcode"), "") << "never the text <empty>";
  EXPECT_EQ(TextProperty(empty->pdispVal, "SlotType"), "Import/Export");
  EXPECT_EQ(TextProperty(empty->pdispVal, "slotName"), "Slot_3");

  // After a refresh that finds T1 moved and T3 gone, the collection shows that; the element
  // taken before keeps its values.
  ListLibrary("3", "drive,T1,LTO4,3 GB,1 TB");
  peer_.Reply(Match::kExact, kListTapes, Body("<response><alltapes>T1</alltapes><tapesinuse>T1</tapesinuse></response>"));
  ASSERT_EQ(library.Method("Refresh", {}), S_OK) << library.failure().description;
  EXPECT_EQ(Property(tapes->pdispVal, "Count")->lVal, 1);
  EXPECT_EQ(TextProperty(first->pdispVal, "SlotType"), "Storage");
  EXPECT_EQ(Property(first->pdispVal, "UsedSpace")->ullVal, 2048u);

  // A library the server no longer lists is gone for its own members too.
  peer_.Reply(Match::kExact, kList, PeerReply().Field("DeviceName", "other").Field("DeviceType", "VTL"));
  EXPECT_EQ(library.Method("Refresh", {}), DISP_E_EXCEPTION);
  Variant gone;
  ExpectFailure(library, library.Get("Tapes", &gone), kDeviceNotFound, "Device not found\n");
}

TEST_F(TapeLibraryPeerTest, ElementsAndRecordsMadeByTheirClassIdHoldNothingAndSayZero) {
  for (const CLSID* clsid : {&CLSID_VirtualTape, &CLSID_VTLSlot}) {
    com::Ptr<IDispatch> element;
    ASSERT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_ALL, IID_IDispatch, element.OutVoid()), S_OK);
    EXPECT_EQ(TextProperty(element.get(), "Barcode"), "");
    EXPECT_EQ(TextProperty(element.get(), "SlotType"), "Unknown");
  }
  com::Ptr<IVirtualTape> tape;
  ASSERT_EQ(CoCreateInstance(CLSID_VirtualTape, nullptr, CLSCTX_ALL, IID_IVirtualTape, tape.OutVoid()), S_OK);
  ULONGLONG size = 77;
  EXPECT_EQ(tape->get_Size(&size), S_OK);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(tape->get_UsedSpace(nullptr), E_POINTER);

  com::Ptr<IPerformanceRecord> record;
  ASSERT_EQ(CoCreateInstance(CLSID_PerformanceRecord, nullptr, CLSCTX_ALL, IID_IPerformanceRecord, record.OutVoid()),
            S_OK);
  LONG cpu = 55;
  ULONGLONG total = 55;
  DATE date = 55;
  EXPECT_EQ(record->get_CPU(&cpu), S_OK);
  EXPECT_EQ(record->get_TotalBandwidth(&total), S_OK);
  EXPECT_EQ(record->get_DateTime(&date), S_OK);
  EXPECT_EQ(cpu, 0);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(date, 0);
  EXPECT_EQ(record->get_TimeStamp(nullptr), E_POINTER);

  // A library made so has no record: its own members say it is gone, its counts are 0.
  com::Ptr<IDispatch> library;
  ASSERT_EQ(CoCreateInstance(CLSID_VTLDevice, nullptr, CLSCTX_ALL, IID_IDispatch, library.OutVoid()), S_OK);
  EXPECT_EQ(Property(library.get(), "AvailableSlots")->lVal, 0);
  LateBoundCaller orphan(library.get());
  Variant tapes;
  ExpectFailure(orphan, orphan.Get("Tapes", &tapes), kDeviceNotFound, "Device not found\n");
  ExpectFailure(orphan, orphan.Method("RemoveTape", {Variant::Text("Slot_1")}), kDeviceNotFound, "Device not found\n");
  com::Ptr<IDispatch> plugin;
  ASSERT_EQ(CoCreateInstance(CLSID_VTLPlugin, nullptr, CLSCTX_ALL, IID_IDispatch, plugin.OutVoid()), S_OK);
  EXPECT_EQ(TextProperty(plugin.get(), "Name"), "VTL");
  LateBoundCaller hostless(plugin.get());
  Variant names;
  ExpectFailure(hostless, hostless.Get("Patterns", &names), kError, "Error: \nConnection lost");
}

TEST_F(TapeLibraryPeerTest, ALibraryHeaderAndDeviceGoOutAsTheirLines) {
  peer_.Reply(Match::kPrefix, "control VTL -headercreate:", PeerReply());
  com::Ptr<IDispatch> header = Bag({{"Pattern", "LTO-Library"}, {"Serial", "S-1"}, {"Username", "u"}});
  ASSERT_EQ(server_caller_->Method("CreateFile", {Variant::Text("C:\\tapes"), Variant::Text("lib2"), Variant::Int32(3),
                                                  Variant::Dispatch(header.get())}),
            S_OK)
      << server_caller_->failure().description;
  const std::vector<std::string> lines = peer_.Lines();
  EXPECT_EQ(lines.back(),
            "control VTL -headercreate:\"C:\\tapes\\lib2.lvdsk\" -serial:\"S-1\" -pattern:\"LTO-Library.vtlp\" "
            "-Username:\"u\"");

  // The new device is named after the libraries the server lists (VTL1 there, so VTL2), and
  // listed once it is made.
  PeerReply before;
  before.Field("DeviceName", "VTL1").Field("DeviceType", "VTL");
  peer_.Reply(Match::kExact, kList, before);
  ASSERT_EQ(server_caller_->Method("Refresh", {}), S_OK);
  peer_.Respond(Match::kPrefix, "add VTL2", [this](const std::string&) {
    PeerReply after;
    after.Field("DeviceName", "VTL1").Field("DeviceType", "VTL");
    after.Field("DeviceName", "VTL2").Field("DeviceType", "VTL").Field("DeviceId", "vtl-9");
    peer_.Reply(Match::kExact, kList, after);
    return PeerReply().Field("DeviceName", "VTL2");
  });
  com::Ptr<IDispatch> device = Bag({});
  Variant made;
  ASSERT_EQ(server_caller_->Method("CreateDevice", {Variant::Text("C:\\tapes"), Variant::Text("lib2"), Variant::Int32(103),
                                                    Variant::Dispatch(device.get())},
                                   &made),
            S_OK)
      << server_caller_->failure().description;
  bool sent = false;
  for (const std::string& line : peer_.Lines()) sent = sent || line == "add VTL2 -file:\"C:\\tapes\\lib2.lvdsk\"";
  EXPECT_TRUE(sent);
  ASSERT_EQ(made->vt, VT_DISPATCH);
  com::Ptr<IUnknown> library;
  EXPECT_EQ(made->pdispVal->QueryInterface(IID_IVTLDevice, library.OutVoid()), S_OK);
}

// The names of a SAFEARRAY of BSTR, in order.
std::vector<std::string> NamesOf(SAFEARRAY* array) {
  std::vector<std::string> names;
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  EXPECT_EQ(lower, 0);
  for (LONG i = lower; i <= upper; ++i) {
    BSTR name = nullptr;
    EXPECT_EQ(SafeArrayGetElement(array, &i, &name), S_OK);
    names.push_back(com::ToUtf8(name));
    SysFreeString(name);
  }
  return names;
}

TEST_F(TapeLibraryPeerTest, PatternsAreTheTapePlugInsNamesWithoutTheirEnding) {
  Variant plugin;
  ASSERT_EQ(server_caller_->Method("GetPlugin", {Variant::Int32(203)}, &plugin), S_OK)
      << server_caller_->failure().description;
  ASSERT_EQ(plugin->vt, VT_DISPATCH);
  EXPECT_EQ(TextProperty(plugin->pdispVal, "Name"), "VTL");
  LateBoundCaller patterns(plugin->pdispVal);
  struct Case {
    std::string body;
    std::vector<std::string> names;  // empty: a null array
  };
  const Case cases[] = {
      {"<response><patterns>A.vtlp,B.vtlp,C</patterns></response>", {"A", "B", "C"}},
      {"<response><patterns>x.vtlp.vtlp,X.VTLP,,</patterns></response>", {"x", "X.VTLP"}},
      {"<response><patterns></patterns></response>", {}},
      {"<response></response>", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    peer_.Reply(Match::kExact, "control VTL -listpatterns:\"\"", Body(c.body));
    Variant names;
    ASSERT_EQ(patterns.Get("Patterns", &names), S_OK) << patterns.failure().description;
    ASSERT_EQ(names->vt, VT_ARRAY | VT_BSTR) << c.body;
    if (c.names.empty()) {
      EXPECT_EQ(names->parray, nullptr) << c.body;
    } else {
      EXPECT_EQ(NamesOf(names->parray), c.names) << c.body;
    }
  }
  peer_.Reply(Match::kExact, "control VTL -listpatterns:\"\"", PeerReply::Failure(101, "Not supported"));
  Variant refused;
  EXPECT_EQ(patterns.Get("Patterns", &refused), DISP_E_EXCEPTION);
  EXPECT_EQ(patterns.failure().scode, kError);
  EXPECT_EQ(peer_.CountLines("control VTL -listpatterns:\"\""), std::size(cases) + 1);
}

}  // namespace
}  // namespace lumivanex::testing
