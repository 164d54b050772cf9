// The server's targets as a script sees them: a target object's devices and permissions, its
// attach, detach and disconnect, a mirrored device's partners, the initiators of a target and
// the lookups of the server object, driven late-bound against the storage service on loopback
// with real iSCSI sessions through libiscsi.
#include <memory>
#include <string>
#include <vector>

#include "automation/core/server/tests/script_checks.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "tests/support/loopback_block.h"

namespace lumivanex::testing {
namespace {

// Partners live on this process's loopback block, where nothing answers unless a test starts it.
using test_support::LoopbackBlock;

using com::Variant;
using com::testing::LateBoundCaller;

constexpr SCODE kTargetMissing = static_cast<SCODE>(0x8004000Du);
constexpr char kMirrorTarget[] = "iqn.2026-12.local.lumivane:mirror";

class TargetScriptTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    EnableLog(1);
    server_ = ConnectedServiceServer();
    demoTarget_ = Names(server_.get(), "Targets").at(0);
  }
  void TearDown() override {
    server_.Reset();
    ScriptTest::TearDown();
  }
  // The object of `server_`'s Targets collection named `name`; null when it lists none.
  com::Ptr<IDispatch> TargetNamed(const std::string& name) {
    com::Ptr<IDispatch> found;
    LateBoundCaller(Property(server_.get(), "Targets")->pdispVal).ForEach([&](const VARIANT& element) {
      if (element.vt == VT_DISPATCH && TextProperty(element.pdispVal, "Name") == name) found = com::Ptr<IDispatch>(element.pdispVal);
    });
    return found;
  }
  void MakeImageDevice(const std::string& name) {
    EXPECT_NE(PrepareLine("control Vorlanset -CreateImage:\"C:\\" + name + ".img\" -Size:\"4\"").find("Completed"),
              std::string::npos);
    Prepare("add " + name + " -file:\"C:\\" + name + ".img\"");
  }
  // The mirrored device of kMirrorTarget, whose header names two partner nodes on addresses the
  // test holds (nothing listens there): node 1 with two synchronisation channels, node 2 with one.
  void MakeTwoPartnerMirror() {
    const std::string self = "127.0.0.1:sync:" + std::to_string(iscsi_port_) + ":1";
    MakeMirroredDevice("Mirror1", kMirrorTarget,
                       "-PartnerTargetName:\"#p0=iqn.local;#p1=iqn.2026-12.local.lumivane:partner-a;"
                       "#p2=iqn.2026-12.local.lumivane:partner-b\" -Priority:\"#p0=1;#p1=2;#p2=3\""
                       " -PartnerIP:\"#p0=" + self + ";#p1=" + LoopbackBlock::Address(2) + ":sync:3260:1," + LoopbackBlock::Address(3) + ":sync:3260:2,"
                       + LoopbackBlock::Address(2) + ":heartbeat:3260:1;#p2=" + LoopbackBlock::Address(4) + ":sync:3260:1," + LoopbackBlock::Address(4) + ":heartbeat:3260:1\""
                       " -AuthChapType:\"#p0=None;#p1=None;#p2=None\" -AuthChapLogin:\"#p0=;#p1=;#p2=\""
                       " -AuthChapPassword:\"#p0=;#p1=;#p2=\" -AuthMChapName:\"#p0=;#p1=;#p2=\""
                       " -AuthMChapSecret:\"#p0=;#p1=;#p2=\"");
  }
  com::Ptr<IDispatch> server_;
  std::string demoTarget_;
};

TEST_F(TargetScriptTest, ATargetListsItsOwnDevicesAndPermissionsAndChangesItsMapping) {
  MakeImageDevice("spare");
  LateBoundCaller server(server_.get());
  // Permissions of this target, of every target, of another target, and one whose secret is
  // too short for a valid permission.
  ASSERT_EQ(server.Method("AddCHAP", {Variant::Text(demoTarget_), Variant::Text("own-user"), Variant::Text("own-secret-12"),
                                      Variant::Text(""), Variant::Text("")}),
            S_OK)
      << server.failure().description;
  ASSERT_EQ(server.Method("AddCHAP", {Variant::Text(""), Variant::Text("every-user"), Variant::Text("all-secret-12"),
                                      Variant::Text(""), Variant::Text("")}),
            S_OK);
  Prepare("addtarget -name:\"iqn.2026-12.local.lumivane:other\"");
  ASSERT_EQ(server.Method("Refresh", {}), S_OK);
  ASSERT_EQ(server.Method("AddCHAP", {Variant::Text("iqn.2026-12.local.lumivane:other"), Variant::Text("other-user"),
                                      Variant::Text("other-secret"), Variant::Text(""), Variant::Text("")}),
            S_OK);
  Prepare("permission -cmd:add -TargetName:\"" + demoTarget_ + "\" -initiator:\"*\" -chapName:\"short\" -chapSecret:\"short\"");
  ASSERT_EQ(server.Method("Refresh", {}), S_OK);

  com::Ptr<IDispatch> target = TargetNamed(demoTarget_);
  ASSERT_TRUE(target.get());
  LateBoundCaller object(target.get());
  EXPECT_EQ(TextProperty(target.get(), "Id"), demoTarget_);
  EXPECT_EQ(Property(target.get(), "IsClustered")->boolVal, VARIANT_FALSE);
  Variant property;
  ASSERT_EQ(object.Method("GetPropertyValue", {Variant::Text("pe_eui64id")}, &property), S_OK);
  EXPECT_EQ(com::ToUtf8(property->bstrVal), "");
  ASSERT_EQ(object.Method("Refresh", {}), S_OK) << object.failure().description;
  com::Ptr<IDispatch> permissions(Property(target.get(), "Permissions")->pdispVal);
  EXPECT_EQ(Texts(permissions.get(), "localName"), std::vector<std::string>{"own-user"});
  com::Ptr<IDispatch> devices(Property(target.get(), "Devices")->pdispVal);
  EXPECT_EQ(Names(target.get(), "Devices"), std::vector<std::string>{"demo"});

  // Attach and detach change the service's mapping; the collection held shows each refresh.
  ASSERT_EQ(object.Method("AttachDevice", {Variant::Text("spare")}), S_OK) << object.failure().description;
  EXPECT_NE(SentAt("targetdevices " + demoTarget_ + " -add:\"spare\""), std::string::npos) << LogText();
  EXPECT_EQ(Texts(devices.get(), "Name"), (std::vector<std::string>{"demo", "spare"}));
  EXPECT_NE(PrepareLine("list -what:\"targets\"").find("TargetDevices=demo,spare"), std::string::npos);
  Variant spare;
  ASSERT_EQ(LateBoundCaller(devices.get()).Default({Variant::Int32(1)}, &spare), S_OK);
  EXPECT_EQ(TextProperty(spare->pdispVal, "DeviceLUN"), "1");
  ExpectFailure(object, object.Method("AttachDevice", {Variant::Text("spare")}), kError,
                "Error: \n201 the device 'spare' is on the target already. ");
  ASSERT_EQ(object.Method("DetachDevice", {Variant::Text("spare")}), S_OK) << object.failure().description;
  EXPECT_EQ(Texts(devices.get(), "Name"), std::vector<std::string>{"demo"});
  const int sent = SentCount("");
  ExpectFailure(object, object.Method("AttachDevice", {Variant::Text("")}), kError, "Error: \nDevice name is empty");
  // A name the command line cannot carry is refused unsent, a NUL as any other member refuses it.
  const struct {
    const char* member;
    std::u16string name;
    const char* reason;
  } refused[] = {
      {"AttachDevice", std::u16string(u"spa\0re", 6), "holds a NUL character"},
      {"DetachDevice", std::u16string(u"demo\0", 5), "holds a NUL character"},
      {"AttachDevice", u"spare\" -x:\"y", "holds a double quote"},
      {"DetachDevice", u"demo\r\nremove demo", "holds a line break"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(object.Method(r.member, {Variant::Text(std::u16string_view(r.name))}), DISP_E_EXCEPTION) << r.member;
    EXPECT_EQ(object.failure().scode, kBadParameters) << r.member;
    EXPECT_NE(object.failure().description.find(r.reason), std::string::npos) << object.failure().description;
  }
  EXPECT_EQ(Texts(devices.get(), "Name"), std::vector<std::string>{"demo"});
  ExpectFailure(object, object.Method("DisconnectInitiator", {Variant::Text("")}), kError, "Error: \nInitiator name is empty");
  EXPECT_EQ(SentCount(""), sent);
}

TEST_F(TargetScriptTest, ARemovedTargetEmptiesItsCollectionsAndIsMissingForGood) {
  MakeImageDevice("lone");
  Prepare("addtarget -name:\"iqn.2026-12.local.lumivane:gone\" -devices:\"lone\"");
  LateBoundCaller server(server_.get());
  ASSERT_EQ(server.Method("Refresh", {}), S_OK);
  ASSERT_EQ(server.Method("AddCHAP", {Variant::Text("iqn.2026-12.local.lumivane:gone"), Variant::Text("gone-user"),
                                      Variant::Text("gone-secret-1"), Variant::Text(""), Variant::Text("")}),
            S_OK)
      << server.failure().description;
  com::Ptr<IDispatch> target = TargetNamed("iqn.2026-12.local.lumivane:gone");
  ASSERT_TRUE(target.get());
  LateBoundCaller object(target.get());
  ASSERT_EQ(object.Method("Refresh", {}), S_OK);
  com::Ptr<IDispatch> devices(Property(target.get(), "Devices")->pdispVal);
  com::Ptr<IDispatch> permissions(Property(target.get(), "Permissions")->pdispVal);
  EXPECT_EQ(Property(devices.get(), "Count")->lVal, 1);
  EXPECT_EQ(Property(permissions.get(), "Count")->lVal, 1);
  Prepare("remove iqn.2026-12.local.lumivane:gone");
  ExpectFailure(object, object.Method("Refresh", {}), kTargetMissing, "Unhandled error\n");
  EXPECT_EQ(Property(devices.get(), "Count")->lVal, 0);
  EXPECT_EQ(Property(permissions.get(), "Count")->lVal, 0);
  const int listed = SentCount("list -what:\"targets\"");
  Variant value;
  for (const char* property : {"Name", "Id", "Devices", "Permissions"}) {
    EXPECT_EQ(object.Get(property, &value), DISP_E_EXCEPTION) << property;
    EXPECT_EQ(object.failure().scode, kTargetMissing) << property;
  }
  EXPECT_EQ(object.Method("Refresh", {}), DISP_E_EXCEPTION);
  EXPECT_EQ(object.failure().scode, kTargetMissing);
  EXPECT_EQ(object.Method("AttachDevice", {Variant::Text("demo")}), DISP_E_EXCEPTION);
  EXPECT_EQ(SentCount("list -what:\"targets\""), listed) << "a missing target asks nothing";

  // Made directly by its class identifier, a target has no record.
  com::Ptr<IDispatch> bare;
  ASSERT_EQ(CoCreateInstance(CLSID_Target, nullptr, CLSCTX_ALL, IID_IDispatch, bare.OutVoid()), S_OK);
  LateBoundCaller made(bare.get());
  EXPECT_EQ(made.Get("Name", &value), DISP_E_EXCEPTION);
  EXPECT_EQ(made.failure().scode, kTargetMissing);
  EXPECT_EQ(made.Method("Refresh", {}), DISP_E_EXCEPTION);
  EXPECT_EQ(made.failure().scode, kTargetMissing);
}

TEST_F(TargetScriptTest, TheConnectionModeOfATargetIsSetAndKeptWithItsDevices) {
  MakeImageDevice("first");
  MakeImageDevice("second");
  const std::string name = "iqn.2026-12.local.lumivane:shared";
  Prepare("addtarget -name:\"" + name + "\" -alias:\"shared\" -devices:\"first,second\"");
  LateBoundCaller server(server_.get());
  ASSERT_EQ(server.Method("Refresh", {}), S_OK);
  const auto clustered = [&] {
    EXPECT_EQ(server.Method("Refresh", {}), S_OK);
    com::Ptr<IDispatch> target = TargetNamed(name);
    return target && Property(target.get(), "IsClustered")->boolVal != VARIANT_FALSE;
  };
  EXPECT_FALSE(clustered()) << "a new target takes one initiator at a time";
  for (const char* mode : {"yes", "no", "yes"}) {
    com::Ptr<IDispatch> bag = Bag({{"TargetName", name}, {"clustered", mode}});
    ASSERT_EQ(server.Method("ExecuteCommand", {Variant::Int32(0), Variant::Text("setTargetClustered"), Variant::Dispatch(bag.get())}),
              S_OK)
        << mode << ": " << server.failure().description;
    EXPECT_EQ(clustered(), std::string(mode) == "yes") << mode;
  }
  // The redefinition keeps the target's alias and its devices in their order, and the target
  // still takes logins.
  const std::string list = PrepareLine("list -what:\"targets\"");
  EXPECT_NE(list.find("first,second"), std::string::npos) << list;
  EXPECT_NE(list.find("shared"), std::string::npos) << list;
  storage_service::e2e::IscsiSession session;
  std::string error;
  ASSERT_TRUE(session.Connect(iscsi_port_, name, kScriptInitiator, &error)) << error;

  com::Ptr<IDispatch> unknown = Bag({{"TargetName", "iqn.2026-12.local.lumivane:none"}, {"clustered", "yes"}});
  ExpectFailure(server, server.Method("ExecuteCommand", {Variant::Int32(0), Variant::Text("setTargetClustered"), Variant::Dispatch(unknown.get())}),
                kError, "Error: \nTarget does not exist");
}

// A script that creates a target under a name in use gets the server's refusal, and the target
// keeps its alias and disks: an initiator logged in to it still reads its LUNs.
TEST_F(TargetScriptTest, ACreationUnderATakenNameFailsAndLeavesThatTargetAsItWas) {
  MakeImageDevice("kept");
  const std::string name = "iqn.2026-12.local.lumivane:taken";
  Prepare("addtarget -name:\"" + name + "\" -alias:\"first\" -devices:\"kept\"");
  LateBoundCaller server(server_.get());
  const auto lists = [&](const std::string& part) {
    return PrepareLine("list -what:\"targets\"").find(part) != std::string::npos;
  };
  ASSERT_TRUE(lists("0-kept"));
  for (const std::vector<std::pair<std::string, std::string>>& pairs :
       std::vector<std::vector<std::pair<std::string, std::string>>>{{}, {{"DeviceName", "demo"}}}) {
    com::Ptr<IDispatch> bag = Bag(pairs);
    ExpectFailure(server,
                  server.Method("CreateTarget", {Variant::Text("second"), Variant::Text(name), Variant::Dispatch(bag.get())}),
                  kError, "Error: \n201 a target named '" + name + "' exists already. ");
    EXPECT_TRUE(lists("0-kept")) << PrepareLine("list -what:\"targets\"");
    EXPECT_TRUE(lists("first")) << PrepareLine("list -what:\"targets\"");
    EXPECT_FALSE(lists("second")) << PrepareLine("list -what:\"targets\"");
  }
  storage_service::e2e::IscsiSession session;
  std::string error;
  ASSERT_TRUE(session.Connect(iscsi_port_, name, kScriptInitiator, &error)) << error;
  EXPECT_EQ(session.CapacityBytes(), uint64_t{4} << 20);

  // A new name is still made, with the devices the bag names.
  com::Ptr<IDispatch> bag = Bag({{"DeviceName", "kept"}});
  ASSERT_EQ(server.Method("CreateTarget", {Variant::Text("fresh"), Variant::Text("iqn.2026-12.local.lumivane:fresh"),
                                           Variant::Dispatch(bag.get())}),
            S_OK)
      << server.failure().description;
}

TEST_F(TargetScriptTest, AMirroredDeviceShowsItsPartnersInNodeOrderWithTheirChannels) {
  ASSERT_NO_FATAL_FAILURE(MakeTwoPartnerMirror());
  LateBoundCaller server(server_.get());
  ASSERT_EQ(server.Method("Refresh", {}), S_OK);
  com::Ptr<IDispatch> target = TargetNamed(kMirrorTarget);
  ASSERT_TRUE(target.get());
  ASSERT_EQ(LateBoundCaller(target.get()).Method("Refresh", {}), S_OK);
  Variant listed;
  ASSERT_EQ(LateBoundCaller(Property(target.get(), "Devices")->pdispVal).Default({Variant::Int32(0)}, &listed), S_OK);
  com::Ptr<IUnknown> mirrored;
  ASSERT_EQ(listed->pdispVal->QueryInterface(IID_IHADevice, mirrored.OutVoid()), S_OK) << "the target's own object";

  com::Ptr<IDispatch> device = DeviceNamed(server_.get(), "Mirror1");
  ASSERT_TRUE(device.get());
  EXPECT_EQ(TextProperty(device.get(), "TargetName"), kMirrorTarget);
  EXPECT_EQ(Property(Property(device.get(), "SynchronizationChannels")->pdispVal, "Count")->lVal, 0)
      << "the device itself has no channels";
  for (int pass = 0; pass < 2; ++pass) {
    com::Ptr<IDispatch> found(Property(device.get(), "Partners")->pdispVal);
    EXPECT_EQ(Texts(found.get(), "TargetName"),
              (std::vector<std::string>{"iqn.2026-12.local.lumivane:partner-a", "iqn.2026-12.local.lumivane:partner-b"}))
        << "pass " << pass;
    Variant first;
    ASSERT_EQ(LateBoundCaller(found.get()).Default({Variant::Int32(0)}, &first), S_OK);
    com::Ptr<IDispatch> sync(Property(first->pdispVal, "SynchronizationChannels")->pdispVal);
    EXPECT_EQ(Texts(sync.get(), "IPAddress"), (std::vector<std::string>{LoopbackBlock::Address(2), LoopbackBlock::Address(3)}));
    EXPECT_EQ(Texts(sync.get(), "Port"), (std::vector<std::string>{"3260", "3260"}));
    EXPECT_EQ(Texts(sync.get(), "SubnetMask"), (std::vector<std::string>{"255.255.255.0", "255.255.255.0"}));
    EXPECT_EQ(Texts(sync.get(), "MACAddress"), (std::vector<std::string>{"", ""}));
    com::Ptr<IDispatch> heartbeat(Property(first->pdispVal, "HeartbeatChannels")->pdispVal);
    EXPECT_EQ(Texts(heartbeat.get(), "IPAddress"), std::vector<std::string>{LoopbackBlock::Address(2)});
    EXPECT_EQ(Property(Property(first->pdispVal, "Partners")->pdispVal, "Count")->lVal, 0);
    ASSERT_EQ(LateBoundCaller(device.get()).Method("Refresh", {}), S_OK) << "the second pass reads the same partners";
  }
  // The server's lookup by id gives the mirrored device's own object.
  Variant byId;
  ASSERT_EQ(server.Method("GetDeviceByID", {Variant::Text(TextProperty(device.get(), "DeviceId"))}, &byId), S_OK);
  com::Ptr<IUnknown> again;
  EXPECT_EQ(byId->pdispVal->QueryInterface(IID_IHADevice, again.OutVoid()), S_OK);
}

TEST_F(TargetScriptTest, TheInitiatorsOfATargetAreListedAndDisconnected) {
  Prepare("addtarget -name:\"iqn.2026-12.local.lumivane:idle\" -devices:\"demo\"");
  storage_service::e2e::IscsiSession session;
  std::string error;
  ASSERT_TRUE(session.Connect(iscsi_port_, demoTarget_, kScriptInitiator, &error)) << error;
  LateBoundCaller server(server_.get());
  Variant listed;
  ASSERT_EQ(server.Method("GetInitiators", {Variant::Text(demoTarget_)}, &listed), S_OK) << server.failure().description;
  com::Ptr<IDispatch> initiators(listed->pdispVal);
  EXPECT_EQ(Texts(initiators.get(), "Name"), std::vector<std::string>{kScriptInitiator});
  Variant other;
  ASSERT_EQ(server.Method("GetInitiators", {Variant::Text("iqn.2026-12.local.lumivane:idle")}, &other), S_OK);
  EXPECT_EQ(Property(initiators.get(), "Count")->lVal, 0) << "the one collection shows the latest target's";
  ExpectFailure(server, server.Method("GetInitiators", {Variant::Text("")}, &other), kError, "Error: \nTarget id is empty.");
  ExpectFailure(server, server.Method("GetInitiators", {Variant::Text("iqn.2026-12.local.lumivane:none")}, &other), kError,
                "Error: \n201. no target 'iqn.2026-12.local.lumivane:none' is configured");

  com::Ptr<IDispatch> target = TargetNamed(demoTarget_);
  LateBoundCaller object(target.get());
  ASSERT_EQ(object.Method("DisconnectInitiator", {Variant::Text(kScriptInitiator)}), S_OK) << object.failure().description;
  EXPECT_NE(SentAt("disconnect " + demoTarget_ + " -initiator:\"" + std::string(kScriptInitiator) + "\""), std::string::npos);
  std::vector<uint8_t> block;
  EXPECT_FALSE(session.Read(0, 512, &block)) << "the session has ended";
  ASSERT_EQ(server.Method("GetInitiators", {Variant::Text(demoTarget_)}, &other), S_OK);
  EXPECT_EQ(Property(initiators.get(), "Count")->lVal, 0);
  ExpectFailure(object, object.Method("DisconnectInitiator", {Variant::Text(kScriptInitiator)}), kError,
                "Error: \n201 the initiator '" + std::string(kScriptInitiator) + "' has no session on the target '" +
                    demoTarget_ + "'. ");
}

TEST_F(TargetScriptTest, LookupsAnswerFromTheLastRefreshAndPluginsAreHandedOut) {
  LateBoundCaller server(server_.get());
  Variant id;
  ASSERT_EQ(server.Method("GetDeviceID", {Variant::Text("demo")}, &id), S_OK) << server.failure().description;
  const std::string demoId = com::ToUtf8(id->bstrVal);
  EXPECT_FALSE(demoId.empty());
  Variant device;
  ASSERT_EQ(server.Method("GetDeviceByID", {Variant::Text(demoId)}, &device), S_OK);
  EXPECT_EQ(TextProperty(device->pdispVal, "Name"), "demo");
  ExpectFailure(server, server.Method("GetDeviceByID", {Variant::Text("DEMO-no-such-id")}, &device), kDeviceNotFound,
                "Device not found\n");
  Variant browser;
  ASSERT_EQ(server.Get("FileBrowser", &browser), S_OK);
  EXPECT_EQ(browser->vt, VT_DISPATCH);

  Variant plugin;
  for (LONG unsupported : {200, 202, 7}) {
    ExpectFailure(server, server.Method("GetPlugin", {Variant::Int32(unsupported)}, &plugin), kPluginNotSupported,
                  "Plugin does not support.\n");
  }
  ASSERT_EQ(server.Method("GetPlugin", {Variant::Int32(201)}, &plugin), S_OK);
  EXPECT_EQ(TextProperty(plugin->pdispVal, "Name"), "REZ Plugin");

  // Values that would reshape a command line go nowhere.
  const int sent = SentCount("");
  Variant none;
  LateBoundCaller rezPlugin(plugin->pdispVal);
  EXPECT_EQ(server.Method("GetInitiators", {Variant::Text("iqn\"x")}, &none), DISP_E_EXCEPTION);
  EXPECT_EQ(server.failure().scode, kBadParameters) << server.failure().description;
  EXPECT_EQ(server.Method("RemoveACLRule", {Variant::Text("1\r\nnop")}), DISP_E_EXCEPTION);
  EXPECT_EQ(server.failure().scode, kBadParameters) << server.failure().description;
  EXPECT_EQ(rezPlugin.Method("GetSnapshots", {Variant::Text("d\"1")}, &none), DISP_E_EXCEPTION);
  EXPECT_EQ(rezPlugin.failure().scode, kBadParameters) << rezPlugin.failure().description;
  com::Ptr<IDispatch> target = TargetNamed(demoTarget_);
  LateBoundCaller object(target.get());
  EXPECT_EQ(object.Method("DisconnectInitiator", {Variant::Text("iqn\nx")}), DISP_E_EXCEPTION);
  EXPECT_EQ(object.failure().scode, kBadParameters) << object.failure().description;
  EXPECT_EQ(object.Method("AttachDevice", {Variant::Text("a\"b")}), DISP_E_EXCEPTION);
  EXPECT_EQ(object.failure().scode, kBadParameters) << object.failure().description;
  EXPECT_EQ(SentCount(""), sent) << LogText();

  // After the server object lets go of its login, the names it read still give their ids.
  ASSERT_EQ(server.Method("Disconnect", {}), S_OK);
  ASSERT_EQ(server.Method("GetDeviceID", {Variant::Text("demo")}, &id), S_OK) << server.failure().description;
  EXPECT_EQ(com::ToUtf8(id->bstrVal), demoId);
  ExpectFailure(server, server.Method("GetDeviceID", {Variant::Text("")}, &id), kError, "Error: \nDevice name is empty");
  ExpectFailure(server, server.Method("GetDeviceID", {Variant::Text("Demo")}, &id), kError, "Error: \nDevice does not exist");
  ExpectFailure(server, server.Method("GetPlugin", {Variant::Int32(201)}, &plugin), kNotConnected,
                "Connection has not been initialized\n");

  // Plug-in objects made by their class identifiers.
  com::Ptr<IDispatch> plain;
  ASSERT_EQ(CoCreateInstance(CLSID_Plugin, nullptr, CLSCTX_ALL, IID_IDispatch, plain.OutVoid()), S_OK);
  EXPECT_EQ(TextProperty(plain.get(), "Name"), "Unknown");
  com::Ptr<IDispatch> rez;
  ASSERT_EQ(CoCreateInstance(CLSID_REZPlugin, nullptr, CLSCTX_ALL, IID_IDispatch, rez.OutVoid()), S_OK);
  LateBoundCaller unbound(rez.get());
  Variant snapshots;
  ExpectFailure(unbound, unbound.Method("GetSnapshots", {Variant::Text("demo")}, &snapshots), kError,
                "Error: \nConnection lost");
}

}  // namespace
}  // namespace lumivanex::testing
