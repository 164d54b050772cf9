// The server object driven as a script drives it against a control peer of the test's own,
// for the replies the storage service does not give.
#include <string>
#include <vector>

#include "automation/core/server/tests/script_checks.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace lumivanex::testing {
namespace {

using com::testing::LateBoundCaller;
using test_support::ScriptedControlPeer;
using Reply = storage_service::control::ControlReply;
using com::Variant;

// The peer is a member, so each test starts with a fresh one that has no canned replies and no
// recorded lines. A test first teaches it replies, then makes the server object and calls Connect
// itself, checking that result before going further.
class PeerScriptTest : public ScriptTest {
 protected:
  // The base fixture is set up first. ASSERT_TRUE is fatal here: when the peer can't start,
  // GoogleTest skips the test body, so PeerServer isn't reached with a port nobody listens on.
  void SetUp() override {
    ScriptTest::SetUp();
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
  }
  // Gives the object the running peer's own port and password, so it may be called only after
  // SetUp has started the peer. The object comes back without Connect having been called on it.
  com::Ptr<IDispatch> PeerServer() { return Server("127.0.0.1", peer_.control_port(), peer_.password()); }
  // A reply document of `count` elements `<element><nameTag>prefix N</nameTag></element>`.
  static Reply ListOf(int count, const std::string& element, const std::string& nameTag, const std::string& prefix) {
    // Numbering starts at zero: ListOf(2, "Device", "DeviceName", "disk") yields disk0 and disk1,
    // each in its own Device element, and a count of 0 yields an empty response element. Names and
    // prefix go in unescaped, so they must not contain XML markup characters.
    std::string body = "<response>";
    for (int i = 0; i < count; ++i) {
      body.append("<").append(element).append("><").append(nameTag).append(">").append(prefix);
      body.append(std::to_string(i)).append("</").append(nameTag).append("></").append(element).append(">");
    }
    Reply reply;
    reply.xmlBody = body.append("</response>");
    return reply;
  }
  ScriptedControlPeer peer_;
};

// Each element takes 66 characters plus its number, about 4.2 million in all. The risk is in what
// follows: if the unread rest of that reply stayed on the connection, the devices command would be
// answered with pieces of the targets list. That is why the test goes on to ask for a second,
// short list.
TEST_F(PeerScriptTest, AListLongerThanTheReplyBufferLeavesTheNextRepliesToTheirCommands) {
  // 60,000 targets make a reply of over three megabytes, several times what the library's reply
  // buffer holds.
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "list -what:\"targets\"",
              ListOf(60000, "Target", "TargetName", "iqn.2026-12.test:target-"));
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "list -what:\"devices\"", ListOf(2, "Device", "DeviceName", "disk"));
  com::Ptr<IDispatch> server = PeerServer();
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  // The cut-off list is no list; the command after it gets its own reply.
  EXPECT_EQ(Names(server.get(), "Targets"), std::vector<std::string>{});
  EXPECT_EQ(Names(server.get(), "Devices"), (std::vector<std::string>{"disk0", "disk1"}));
  // An Automation true is -1, not 1, so the flag is compared with zero.
  const com::Variant connected = Property(server.get(), "Connected");
  EXPECT_NE(connected->boolVal, 0) << "the probe after the long reply is answered";
}

// A list reply that is not UTF-8 (a peer's: the service's own replies are well-formed) cannot
// be read, and the log says so instead of showing an empty list for no reason.
TEST_F(PeerScriptTest, AListTheClientCannotReadIsLoggedAsNotRefreshed) {
  EnableLog(1);
  // The bytes FF and FE occur nowhere in valid UTF-8. They sit in the last field while the name
  // before them is plain text, so the empty name list below shows that one bad field rejects the
  // whole reply. A hex escape swallows every hex digit after it, so text added behind these bytes
  // needs a separate string literal.
  peer_.Reply(ScriptedControlPeer::Match::kExact, "list -what:\"devices\"",
              Reply().Field("DeviceName", "bad").Field("DeviceType", "Image file").Field("DeviceId", "img-1")
                  .Field("Eui64Id", "eui-bad\xff\xfe"));
  com::Ptr<IDispatch> server = PeerServer();
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  EXPECT_EQ(Names(server.get(), "Devices"), std::vector<std::string>{});
  EXPECT_NE(LogText().find("The device list is not refreshed: 201 the reply is not read: it is not valid UTF-8"),
            std::string::npos)
      << LogText();
}

TEST_F(PeerScriptTest, ATapeLibraryIsFoundByItsIdAsATapeLibrary) {
  // The reply is one flat run of fields in which the second DeviceName begins the second device.
  // The order of the fields therefore matters.
  peer_.Reply(ScriptedControlPeer::Match::kExact, "list -what:\"devices\"",
              Reply().Field("DeviceName", "tapes").Field("DeviceType", "VTL").Field("DeviceId", "vtl-7")
                  .Field("DeviceName", "disk").Field("DeviceType", "Image file").Field("DeviceId", "img-1"));
  com::Ptr<IDispatch> server = PeerServer();
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  Variant found;
  ASSERT_EQ(caller.Method("GetDeviceByID", {Variant::Text("vtl-7")}, &found), S_OK) << caller.failure().description;
  com::Ptr<IUnknown> library;
  // The device type decides which interfaces the object has: the VTL entry answers for IVTLDevice,
  // while the image file found by the same method refuses it with E_NOINTERFACE.
  EXPECT_EQ(found->pdispVal->QueryInterface(IID_IVTLDevice, library.OutVoid()), S_OK);
  ASSERT_EQ(caller.Method("GetDeviceByID", {Variant::Text("img-1")}, &found), S_OK);
  EXPECT_EQ(found->pdispVal->QueryInterface(IID_IVTLDevice, library.OutVoid()), E_NOINTERFACE);
  // Only the case of the letters differs from the listed id, and the lookup fails, so ids are
  // matched case-sensitively.
  ExpectFailure(caller, caller.Method("GetDeviceByID", {Variant::Text("VTL-7")}, &found), kDeviceNotFound,
                "Device not found\n");
}

TEST_F(PeerScriptTest, TheREZPluginRefillsItsOneSnapshotCollection) {
  int asked = 0;
  // The answer is computed per request: the first has one snapshot, later ones have two and the
  // busy flag set. The counter is captured by reference, so it has to stay in scope while the
  // plugin is being called.
  peer_.Respond(ScriptedControlPeer::Match::kExact, "control rez-1 -ListSnapshots:\"\"", [&](const std::string&) {
    Reply reply;
    reply.xmlBody = ++asked == 1 ? "<response is_device_busy=\"0\"><snapshots><snapshot id=\"1\" name=\"first\"/>"
                                   "</snapshots></response>"
                                 : "<response is_device_busy=\"1\"><snapshots><snapshot id=\"1\" name=\"first\"/>"
                                   "<snapshot id=\"2\" name=\"second\"/></snapshots></response>";
    return reply;
  });
  peer_.Reply(ScriptedControlPeer::Match::kExact, "control gone -ListSnapshots:\"\"",
              Reply::Failure(201, "no such device"));
  com::Ptr<IDispatch> server = PeerServer();
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  Variant plugin;
  ASSERT_EQ(caller.Method("GetPlugin", {Variant::Int32(201)}, &plugin), S_OK) << caller.failure().description;
  LateBoundCaller rez(plugin->pdispVal);
  Variant first, second;
  ASSERT_EQ(rez.Method("GetSnapshots", {Variant::Text("rez-1")}, &first), S_OK) << rez.failure().description;
  com::Ptr<IDispatch> held(first->pdispVal);
  EXPECT_EQ(Property(held.get(), "Count")->lVal, 1);
  ASSERT_EQ(rez.Method("GetSnapshots", {Variant::Text("rez-1")}, &second), S_OK);
  // The first variant still holds its reference while the second call runs, so equal pointers mean
  // one live object and not a reused address.
  EXPECT_EQ(second->pdispVal, held.get()) << "the same collection object";
  std::vector<std::string> names;
  // The names are read through the pointer taken before the second call. Its count was 1 then, and
  // now it lists two, so a script's older reference sees the refill too.
  LateBoundCaller(held.get()).ForEach([&](const VARIANT& element) { names.push_back(TextProperty(element.pdispVal, "Name")); });
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
  Variant refused;
  // A raised error reaches a late-bound caller as DISP_E_EXCEPTION; the object's own code travels
  // in the exception record's scode, hence the two checks.
  EXPECT_EQ(rez.Method("GetSnapshots", {Variant::Text("gone")}, &refused), DISP_E_EXCEPTION);
  EXPECT_EQ(rez.failure().scode, kError);
}

TEST_F(PeerScriptTest, ARuleRemovalAnsweredWithADescriptionIsNoRemoval) {
  // Nothing but the description is set, and no failure code is given, yet the call must fail: the
  // text alone counts as a refusal. It is joined to the error message without a space.
  Reply described;
  described.description = "the rule is in use";
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "acl -cmd:remove", described);
  com::Ptr<IDispatch> server = PeerServer();
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  ExpectFailure(caller, caller.Method("RemoveACLRule", {Variant::Text("4")}), kError,
                "Error: \nACL rule was not removed correctly.the rule is in use");
  // One matching line shows that the command did reach the peer and was not sent again after the
  // refusal.
  EXPECT_EQ(peer_.CountLines("acl -cmd:remove -id:\"4\""), 1u);
}

TEST_F(PeerScriptTest, AnAddedRuleTheListDoesNotShowGivesTheScriptNoObject) {
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "acl -cmd:insert", Reply().Field("aclId", "9"));
  // The insert is answered with id 9, but the list holds a single rule named other0 and no id, so
  // the new rule can't be found in it.
  peer_.Reply(ScriptedControlPeer::Match::kExact, "list -what:\"acl\"", ListOf(1, "ACLRule", "name", "other"));
  com::Ptr<IDispatch> server = PeerServer();
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  Variant made;
  ASSERT_EQ(caller.Method("AddACLRule", {Variant::Text("office"), Variant::Text("10.0.0.1"), Variant::Text(""),
                                         Variant::Text(""), Variant::Bool(true)},
                          &made),
            S_OK)
      << caller.failure().description;
  // The call succeeds, and the result is typed as an object whose pointer is null, so a caller
  // must test the pointer and not just the return code.
  EXPECT_EQ(made->vt, VT_DISPATCH);
  EXPECT_EQ(made->pdispVal, nullptr);
  EXPECT_EQ(peer_.CountLines("acl -cmd:insert -name:\"office\""), 1u);
}

// The file browser's reading of the figures and existence answers that the service itself never
// gives in these forms.
TEST_F(PeerScriptTest, TheFileBrowserReadsFiguresAndExistenceAnswersByTheirValues) {
  using Match = ScriptedControlPeer::Match;
  peer_.Reply(Match::kExact, "control FileBrowser -GetFreeSpace:\"plain\"", Reply().Field("FreeSpace", "123456"));
  peer_.Reply(Match::kExact, "control FileBrowser -GetFreeSpace:\"trailing\"", Reply().Field("FreeSpace", "123abc"));
  peer_.Reply(Match::kExact, "control FileBrowser -GetFreeSpace:\"letters\"", Reply().Field("FreeSpace", "abc"));
  peer_.Reply(Match::kExact, "control FileBrowser -GetFreeSpace:\"huge\"", Reply().Field("FreeSpace", "99999999999999999999"));
  peer_.Reply(Match::kExact, "control FileBrowser -GetFreeSpace:\"failed\"", Reply().Field("FreeSpace", "Failed: no disk"));
  peer_.Reply(Match::kExact, "control FileBrowser -GetFreeSpace:\"missing\"", Reply().Field("Other", "1"));
  peer_.Reply(Match::kExact, "control FileBrowser -GetDiskSize:\"refused\"", Reply::Failure(404, "Not here"));
  peer_.Reply(Match::kExact, "control FileBrowser -CheckExists:\"gone\"",
              Reply().Field("CheckExists", "FAILED: NO SUCH FILE OR DIRECTORY"));
  peer_.Reply(Match::kExact, "control FileBrowser -CheckExists:\"denied\"",
              Reply().Field("CheckExists", "Failed : insufficient rights"));
  // Carriage returns separate the parts of an entry. The two sizes carry different unit letters on
  // purpose, so that the checks at the end cover both conversions.
  peer_.Reply(Match::kExact, "control FileBrowser -ListDir:\"disks\"",
              Reply().Field("ListDir", "").LinesField("Disk", "C\r2048K\r3M\r2\r1").LinesField("Dir", "sub\rdate"));
  peer_.Reply(Match::kExact, "control FileBrowser -ListDir:\"nodisks\"", Reply().Field("ListDir", "").LinesField("File", "a\rd\r0\r0\r1k"));
  com::Ptr<IDispatch> server = PeerServer();
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  com::Ptr<IDispatch> browser(Property(server.get(), "FileBrowser")->pdispVal);
  LateBoundCaller files(browser.get());
  struct Case {
    const char* path;
    LONGLONG bytes;  // -1: refused
    const char* failure;
  };
  // Reading stops at the first character that is not a digit, so 123abc gives 123 and abc gives 0.
  // A figure too large for 64 bits is held at the largest signed value. Text beginning with
  // Failed, or no field at all, is an error and not a zero. Each path must match a reply
  // registered above.
  const Case cases[] = {
      {"plain", 123456, ""},
      {"trailing", 123, ""},
      {"letters", 0, ""},
      {"huge", 9223372036854775807LL, ""},
      {"failed", -1, "Error: \n200 Failed: no disk. "},
      {"missing", -1, "Error: \nAn unexpected error has occurred. FreeSpace is empty."},
  };
  for (const Case& c : cases) {
    Variant bytes;
    const HRESULT hr = files.Method("GetDiskFreeSpace", {Variant::Text(c.path)}, &bytes);
    if (c.bytes >= 0) {
      ASSERT_EQ(hr, S_OK) << c.path << ": " << files.failure().description;
      EXPECT_EQ(bytes->llVal, c.bytes) << c.path;
    } else {
      ExpectFailure(files, hr, kError, c.failure);
    }
  }
  Variant size;
  // Here the peer refuses the command itself, so its own 404 heads the message. A failure written
  // inside a field of an accepted reply is reported under 200, as in the failed case above.
  ExpectFailure(files, files.Method("GetDiskSize", {Variant::Text("refused")}, &size), kError, "Error: \n404  Not here. ");
  Variant exists;
  // This one failure text, sent in capitals, is an answer of false and not an error; the
  // insufficient rights text below makes the same method fail.
  ASSERT_EQ(files.Method("CheckExists", {Variant::Text("gone")}, &exists), S_OK);
  EXPECT_EQ(exists->boolVal, VARIANT_FALSE);
  ExpectFailure(files, files.Method("CheckExists", {Variant::Text("denied")}, &exists), kError,
                "Error: \n200 Failed : insufficient rights. ");

  // Disks stay from the listing that had some; GetDiskList hands them out after one without.
  Variant listed;
  ASSERT_EQ(files.Method("GetDiskList", {Variant::Text("disks")}, &listed), S_OK) << files.failure().description;
  // Kept in its own pointer because the next call overwrites the variant.
  com::Ptr<IDispatch> disks(listed->pdispVal);
  ASSERT_EQ(files.Method("GetDiskList", {Variant::Text("nodisks")}, &listed), S_OK);
  EXPECT_EQ(listed->pdispVal, disks.get());
  Variant disk;
  ASSERT_EQ(LateBoundCaller(disks.get()).Default({Variant::Int32(0)}, &disk), S_OK);
  EXPECT_EQ(TextProperty(disk->pdispVal, "Name"), "C");
  // Sizes come out in megabytes: 2048K is 2048 / 1024 = 2, and 3M stays 3.
  EXPECT_EQ(Property(disk->pdispVal, "TotalSize")->llVal, 2);
  EXPECT_EQ(Property(disk->pdispVal, "FreeSize")->llVal, 3);
}

}  // namespace
}  // namespace lumivanex::testing
