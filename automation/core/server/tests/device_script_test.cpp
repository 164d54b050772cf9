// Files, devices and targets made, read, extended and removed through the server object, driven
// by name as a script drives it, against the storage service on loopback.
#include <filesystem>
#include <sys/stat.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

#include "automation/core/server/tests/script_checks.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/xml/document.h"
#include "platform/os/registry.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;

// An IParameters of someone else's: the server object must not take it for its own kind.
class ForeignBag : public com::ObjectRoot, public com::DispatchImpl<IParameters> {
 public:
  using Interfaces = com::InterfaceList<IParameters>;
  HRESULT AppendParam(BSTR, BSTR) override { return S_OK; }
  HRESULT AppendParams(BSTR, IParameters**) override { return E_NOTIMPL; }
};

int64_t FileBytes(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

class DeviceScriptTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    EnableLog(1);
    server_ = ServiceServer();
    LateBoundCaller caller(server_.get());
    ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  }
  // The module unloads (closing its log) only once the script lets go of everything.
  void TearDown() override {
    server_.Reset();
    ScriptTest::TearDown();
  }
  // An image file of `megabytes` at C:\<name>.img, made through the server object.
  void MakeImage(const std::string& name, int megabytes) {
    com::Ptr<IDispatch> bag = Bag({{"Size", std::to_string(megabytes)}});
    LateBoundCaller server(server_.get());
    ASSERT_EQ(server.Method("CreateFile", {Variant::Text("C:"), Variant::Text(name), Variant::Int32(0), Variant::Dispatch(bag.get())}),
              S_OK)
        << server.failure().description;
  }
  std::string Volume(const std::string& file) const { return data_.Path("volumes/C/" + file); }

  com::Ptr<IDispatch> server_;
};

TEST_F(DeviceScriptTest, AnImageDeviceIsMadeReadExtendedAndRemovedWithItsFile) {
  MakeImage("disk-a", 8);
  EXPECT_EQ(FileBytes(Volume("disk-a.img")), 8 << 20);

  LateBoundCaller server(server_.get());
  com::Ptr<IDispatch> none = Bag({});
  Variant made;
  ASSERT_EQ(server.Method("CreateDevice", {Variant::Text("C:"), Variant::Text("disk-a"), Variant::Int32(100),
                                           Variant::Dispatch(none.get())},
                          &made),
            S_OK)
      << server.failure().description;
  ASSERT_EQ(made->vt, VT_DISPATCH);
  com::Ptr<IDispatch> device(made->pdispVal);
  const std::string name = TextProperty(device.get(), "Name");
  EXPECT_EQ(name.rfind("Vorlanset", 0), 0u) << name;
  EXPECT_NE(SentAt("add " + name + " -file:\"C:\\disk-a.img\""), std::string::npos);
  EXPECT_EQ(TextProperty(device.get(), "TargetName"), "empty");
  EXPECT_EQ(TextProperty(device.get(), "Size"), std::to_string(8 << 20));
  LateBoundCaller object(device.get());
  Variant lunId;
  EXPECT_EQ(object.Method("GetPropertyValue", {Variant::Text("LunId")}, &lunId), S_OK);
  Variant missing;
  EXPECT_EQ(object.Method("GetPropertyValue", {Variant::Text("lunid")}, &missing), S_FALSE);
  EXPECT_EQ(Names(server_.get(), "Devices").size(), 2u) << "the demo device and the new one";

  // Extending grows the file on disk, and the object reads the new size.
  ASSERT_EQ(object.Method("ExtendDevice", {Variant::Int32(4)}), S_OK) << object.failure().description;
  EXPECT_NE(SentAt("control " + name + " -Extend:\"4\""), std::string::npos);
  EXPECT_EQ(FileBytes(Volume("disk-a.img")), 12 << 20);
  EXPECT_EQ(TextProperty(device.get(), "Size"), std::to_string(12 << 20));
  ExpectFailure(object, object.Method("ExtendDevice", {Variant::Int32(0)}), kError, "Error: \nIncorrect size of extend.");

  const std::string id = TextProperty(device.get(), "DeviceId");
  ASSERT_EQ(server.Method("RemoveDevice", {Variant::Text(id), Variant::Bool(false)}), S_OK) << server.failure().description;
  ExpectFailure(server, server.Method("RemoveDevice", {Variant::Text(id), Variant::Bool(false)}), kError,
                "Error: \nDevice does not exist");
  const int listed = SentCount("list -what:\"devices\"");
  ExpectFailure(object, object.Method("Refresh", {}), kDeviceNotFound, "Device not found\n");
  EXPECT_EQ(SentCount("list -what:\"devices\""), listed + 1);
  ExpectFailure(object, object.Method("Refresh", {}), kDeviceNotFound, "Device not found\n");
  EXPECT_EQ(SentCount("list -what:\"devices\""), listed + 1) << "a device found missing is not asked for again";
  EXPECT_EQ(Property(device.get(), "Exists")->boolVal, VARIANT_FALSE);
  Variant gone;
  EXPECT_EQ(LateBoundCaller(device.get()).Get("Name", &gone), DISP_E_EXCEPTION);

  // The file outlives its device until it is removed itself; an open device's file stays.
  EXPECT_EQ(FileBytes(Volume("disk-a.img")), 12 << 20);
  ASSERT_EQ(server.Method("RemoveFile", {Variant::Text("C:\\disk-a.img"), Variant::Int32(100)}), S_OK)
      << server.failure().description;
  EXPECT_NE(SentAt("control Vorlanset -RemoveImage:\"C:\\disk-a.img\""), std::string::npos);
  EXPECT_EQ(FileBytes(Volume("disk-a.img")), -1);
}

TEST_F(DeviceScriptTest, RemovingFilesRefusesWhatIsNotAnImageOfTheVolumesOrIsOpen) {
  MakeImage("busy", 4);
  Prepare("add busy -file:\"C:\\busy.img\"");
  LateBoundCaller server(server_.get());
  struct Case {
    const char* path;
    LONG type;
    SCODE scode;
    const char* description;
  };
  const Case cases[] = {
      {"C:\\busy.img", 100, kError, "Error: \n200 Failed: the image is used by a device. "},
      {"C:\\..\\..\\control_password", 100, kError, "Error: \n200 Failed: invalid path provided. "},
      {"C:\\never.img", 100, kError, "Error: \n200 Failed: file not found. "},
      {"C:\\busy.img", 101, kBadParameters, "Bad parameters\nthe device type 101 has no file to remove"},
      {"", 100, kError, "Error: \nFile path is empty"},
  };
  const int sent = SentCount("control");
  int expectedSent = sent;
  for (const Case& c : cases) {
    ExpectFailure(server, server.Method("RemoveFile", {Variant::Text(c.path), Variant::Int32(c.type)}), c.scode,
                  c.description);
    if (c.scode == kError && c.path[0] != '\0') ++expectedSent;
  }
  EXPECT_EQ(SentCount("control"), expectedSent) << "refusals before sending send nothing";
  EXPECT_EQ(FileBytes(Volume("busy.img")), 4 << 20);
  EXPECT_NE(FileBytes(data_.Path("control_password")), -1);
}

TEST_F(DeviceScriptTest, RemoveDeviceExDetachesRemovesAndRemovesTheStorageInThatOrder) {
  MakeImage("inner", 4);
  MakeImage("outer", 4);
  Prepare("add inner -file:\"C:\\inner.img\"");
  Prepare("add outer -file:\"C:\\outer.img\" -storage:\"inner\"");
  Prepare("addtarget -name:\"iqn.2026-12.test:mapped\" -alias:\"mapped\" -devices:\"outer\"");
  LateBoundCaller server(server_.get());
  ASSERT_EQ(server.Method("Refresh", {}), S_OK);
  com::Ptr<IDispatch> none = Bag({});
  ASSERT_EQ(server.Method("RemoveDeviceEx", {Variant::Text("outer"), Variant::Bool(true), Variant::Dispatch(none.get())}),
            S_OK)
      << server.failure().description;
  const size_t detached = SentAt("targetdevices iqn.2026-12.test:mapped -remove:\"outer\"");
  const size_t removed = SentAt("remove outer -force:yes");
  const size_t storage = SentAt("remove inner -force:yes -StoredData:\"yes\" -ServiceData:\"yes\"");
  ASSERT_NE(detached, std::string::npos) << LogText();
  ASSERT_NE(removed, std::string::npos);
  ASSERT_NE(storage, std::string::npos);
  EXPECT_LT(detached, removed);
  EXPECT_LT(removed, storage);
  ASSERT_EQ(server.Method("Refresh", {}), S_OK);
  const std::vector<std::string> devices = Names(server_.get(), "Devices");
  EXPECT_EQ(std::count(devices.begin(), devices.end(), "outer"), 0);
  EXPECT_EQ(std::count(devices.begin(), devices.end(), "inner"), 0);
  EXPECT_EQ(FileBytes(Volume("inner.img")), -1) << "the storage's data went with it";
  EXPECT_EQ(FileBytes(Volume("outer.img")), 4 << 20) << "the caller asked to keep the device's data";
}

TEST_F(DeviceScriptTest, TargetsAreMadeWithTheBagsDevicesAndRemoved) {
  MakeImage("t1", 4);
  MakeImage("t2", 4);
  Prepare("add d1 -file:\"C:\\t1.img\"");
  Prepare("add d2 -file:\"C:\\t2.img\"");
  LateBoundCaller server(server_.get());
  ASSERT_EQ(server.Method("Refresh", {}), S_OK);
  com::Ptr<IDispatch> bag = Bag({{"DeviceName", "d1"}, {"DeviceName", "d2"}, {"Other", "not sent"}});
  Variant made;
  ASSERT_EQ(server.Method("CreateTarget", {Variant::Text("alias1"), Variant::Text(""), Variant::Dispatch(bag.get())}, &made),
            S_OK)
      << server.failure().description;
  const std::string name = "iqn.2026-12.local.lumivane:127.0.0.1-alias1";
  EXPECT_NE(SentAt("addtarget -name:\"" + name + "\" -alias:\"alias1\" -devices:\"d1,d2\""), std::string::npos)
      << LogText();
  ASSERT_EQ(made->vt, VT_DISPATCH);
  EXPECT_EQ(TextProperty(made->pdispVal, "Name"), name);
  const auto targets = Names(server_.get(), "Targets");
  EXPECT_EQ(std::count(targets.begin(), targets.end(), name), 1);

  // The naming authority is the library's setting where one is made.
  os::RegistryKey settings;
  ASSERT_EQ(os::RegistryKey::Create(os::RegistryRoot::kLocalMachine, "Software\\Lumivane\\LumivaneX", &settings), os::kErrorSuccess);
  ASSERT_EQ(settings.SetValue("IqnNamingAuthority", os::RegistryValue::String("iqn.2030-01.test.site")), os::kErrorSuccess);
  com::Ptr<IDispatch> plain = Bag({});
  Variant other;
  ASSERT_EQ(server.Method("CreateTarget", {Variant::Text("alias2"), Variant::Text(""), Variant::Dispatch(plain.get())}, &other), S_OK)
      << server.failure().description;
  EXPECT_EQ(TextProperty(other->pdispVal, "Name"), "iqn.2030-01.test.site:127.0.0.1-alias2");
  settings.DeleteValue("IqnNamingAuthority");

  ASSERT_EQ(server.Method("RemoveTarget", {Variant::Text(name), Variant::Bool(false)}), S_OK) << server.failure().description;
  ExpectFailure(server, server.Method("RemoveTarget", {Variant::Text(name), Variant::Bool(false)}), kError,
                "Error: \nTarget does not exist");
}

// A mirrored device whose storage is an image file: the mirror plug-in lists it as one with
// snapshots, so its snapshot members reach the device, whose refusal the script gets.
TEST_F(DeviceScriptTest, AMirroredDeviceOverAnImageSendsItsSnapshotRequests) {
  // Before its header is made the image is no mirrored device: the plug-in finds neither a
  // header file beside it nor a header area in it (1168, not found), on any address.
  EXPECT_NE(PrepareLine("control Duplane -CreateImage:\"images\\Duplane0.img\" -Size:\"4\"").find("CreateImage=Completed"),
            std::string::npos);
  EXPECT_NE(PrepareLine("add Duplane0 iqn.2026-12.local.lumivane:duplane0 -module:\"Du Plane\" -file:\"images\\Duplane0.img\"")
                .find("cannot create device 'Duplane0' in plug-in 'Du Plane': status 0xC0070490"),
            std::string::npos);
  ASSERT_NO_FATAL_FAILURE(MakeMirroredDevice("Duplane1", "iqn.2026-12.local.lumivane:duplane1", LocalNodeOnly()));
  // The script learns of the device made beside it by refreshing its server.
  LateBoundCaller server(server_.get());
  ASSERT_EQ(server.Method("Refresh", {}), S_OK) << server.failure().description;

  com::Ptr<IDispatch> device = DeviceNamed(server_.get(), "Duplane1");
  ASSERT_TRUE(device.get());
  com::Ptr<IUnknown> mirrored;
  EXPECT_EQ(device->QueryInterface(IID_IHADevice, mirrored.OutVoid()), S_OK) << "the mirrored device's own object";
  LateBoundCaller mirror(device.get());
  Variant supported;
  ASSERT_EQ(mirror.Method("GetPropertyValue", {Variant::Text("ha_is_storage_snapshot_supported")}, &supported), S_OK);
  EXPECT_EQ(com::ToUtf8(supported->bstrVal), "yes");
  EXPECT_EQ(Property(device.get(), "IsSnapshotsSupported")->boolVal, VARIANT_TRUE);

  const int sent = SentCount("");
  // The node is not restored, so its snapshot task fails: the device's refusal comes back as
  // the script's error.
  const HRESULT taken = mirror.Method("TakeSnapshot", {Variant::Text("s1"), Variant::Text("first")});
  EXPECT_EQ(taken, DISP_E_EXCEPTION);
  EXPECT_NE(mirror.failure().description.find(
                "Failed: node is inactive or was shutdown during operation execution."),
            std::string::npos)
      << mirror.failure().description;
  EXPECT_GT(SentCount(""), sent) << LogText();
  // The device itself is still there to be asked.
  EXPECT_EQ(mirror.Method("Refresh", {}), S_OK) << mirror.failure().description;
}

TEST_F(DeviceScriptTest, CommandsAndControlRequestsOfTheScriptsOwn) {
  LateBoundCaller server(server_.get());
  const int sent = SentCount("");
  com::Ptr<IDispatch> empty = Bag({});
  EXPECT_EQ(server.Method("ExecuteCommand", {Variant::Int32(2), Variant::Text("nop"), Variant::Dispatch(empty.get())}), S_OK);
  ExpectFailure(server, server.Method("ExecuteCommand", {Variant::Int32(1), Variant::Text(""), Variant::Dispatch(empty.get())}),
                kError, "Error: \nControl request target is not specified. You must set 'SendTo' parameter");
  EXPECT_EQ(SentCount(""), sent) << "neither sends anything";

  // A control request goes to the device's plug-in as it stands.
  const std::string demo = Names(server_.get(), "Devices").front();
  com::Ptr<IDispatch> request = Bag({{"sendTo", demo}, {"GetType", ""}});
  ASSERT_EQ(server.Method("ExecuteCommand", {Variant::Int32(1), Variant::Text(""), Variant::Dispatch(request.get())}), S_OK)
      << server.failure().description;
  EXPECT_NE(SentAt("control " + demo + " -GetType:\"\""), std::string::npos);

  // A command of the script's own that the service refuses.
  com::Ptr<IDispatch> refused = Bag({{"deviceID", "no-such-device"}, {"force", "no"}});
  ExpectFailure(server, server.Method("ExecuteCommand", {Variant::Int32(0), Variant::Text("remove"), Variant::Dispatch(refused.get())}),
                kError, "Error: \nDevice does not exist");
}

// The reply to the command `name` with `params`, sent through the client as the mirrored
// device's creation sends it.
CLVResponse Sent(const HostID& host, const char* name, const std::vector<std::pair<const char*, std::string>>& params) {
  LVCommandBuilder command(name);
  for (const auto& [param, value] : params) command.AddParam(param, value);
  CLVResponse reply(Profile::kAutomation);
  EXPECT_EQ(LumivaneFacade::SendCommand(host, &reply, command.GetXml()), 0) << name;
  return reply;
}

bool Good(const CLVResponse& reply) { return reply.IsOK() && reply.IsSucceeded(); }

// A plain image header, made by the plug-in its type names, opens the image as a storage
// device under a name the service chooses; the reply names it where the creation reads it.
TEST_F(DeviceScriptTest, APlainImageHeaderOpensItsImageUnderANameTheServiceChooses) {
  for (const char* image : {"plain1", "plain2"}) {
    EXPECT_NE(PrepareLine(std::string("control Vorlanset -CreateImage:\"C:\\") + image + ".img\" -Size:\"4\"")
                  .find("CreateImage=Completed"),
              std::string::npos);
  }
  auto header = [&](const std::string& image, const std::string& size) {
    return Sent(host_, "CreateHeader",
                {{"pluginName", "Vorlanset"}, {"headerPath", "C:\\" + image + ".lvdsk"},
                 {"file", "C:\\" + image + ".img"}, {"size", size}, {"asyncmode", "yes"},
                 {"CacheMode", "wb"}, {"CacheSizeMB", "128"}, {"PhysicalSectorSize", "4096"},
                 {"LogicalSectorSize", "512"}});
  };
  const CLVResponse made = header("plain1", "4");
  ASSERT_TRUE(Good(made)) << made.GetDescription();
  EXPECT_TRUE(Good(header("plain2", "4")));
  // Never over a header that exists, nor one with a size that is no count; the client is told
  // why, as the node's log says.
  const CLVResponse again = header("plain1", "4");
  EXPECT_FALSE(Good(again));
  EXPECT_NE(again.GetDescription().find("cannot create the image header: the header 'C:\\plain1.lvdsk' exists already"),
            std::string::npos)
      << again.GetDescription();
  const CLVResponse noCount = header("plain3", "four");
  EXPECT_FALSE(Good(noCount));
  EXPECT_NE(noCount.GetDescription().find("the image size 'four' is no count of MiB"), std::string::npos)
      << noCount.GetDescription();

  auto added = [&](const std::string& headerPath) {
    const CLVResponse reply = Sent(host_, "AddDevice", {{"header", headerPath}});
    xml::XmlDocument document;
    document.Create();
    const xml::XmlElement response =
        document.LoadXml(reply.GetXmlText()) ? document.GetChild("response") : xml::XmlElement();
    const xml::XmlElement device = response.IsValid() ? response.GetChild("Device") : xml::XmlElement();
    return std::make_pair(Good(reply), device.IsValid() ? device.GetChildText("DeviceName", "") : std::string());
  };
  EXPECT_EQ(added("C:\\plain1.lvdsk"), std::make_pair(true, std::string("Vorlanset1")));
  EXPECT_EQ(added("C:\\plain2.lvdsk"), std::make_pair(true, std::string("Vorlanset2")));
  // The image is open already; a header of no image, and an image taken for a header, are refused.
  EXPECT_FALSE(added("C:\\plain1.lvdsk").first);
  EXPECT_FALSE(added("C:\\plain3.lvdsk").first);
  EXPECT_FALSE(added("C:\\plain1.img").first);

  LateBoundCaller server(server_.get());
  ASSERT_EQ(server.Method("Refresh", {}), S_OK) << server.failure().description;
  for (const char* name : {"Vorlanset1", "Vorlanset2"}) {
    com::Ptr<IDispatch> device = DeviceNamed(server_.get(), name);
    ASSERT_TRUE(device.get()) << name;
    EXPECT_EQ(TextProperty(device.get(), "Size"), "4194304") << name;
  }
  EXPECT_FALSE(DeviceNamed(server_.get(), "Vorlanset3").get());

  // The service opens them again from their headers when it starts.
  StopService();
  StartService();
  com::Ptr<IDispatch> restarted = ConnectedServiceServer();
  for (const char* name : {"Vorlanset1", "Vorlanset2"}) {
    com::Ptr<IDispatch> device = DeviceNamed(restarted.get(), name);
    ASSERT_TRUE(device.get()) << name;
    EXPECT_EQ(TextProperty(device.get(), "Size"), "4194304") << name;
  }

  // Removed with its stored data, the device takes its image and its header with it; without,
  // both stay.
  const std::string volume = data_.path() + "/volumes/C/";
  CLVResponse login(Profile::kAutomation);
  ASSERT_EQ(LumivaneFacade::Login(host_, &login, "root", password_), 0);
  EXPECT_EQ(PrepareLine("remove Vorlanset1 -force:yes -StoredData:\"yes\"").rfind("200", 0), 0u);
  EXPECT_EQ(PrepareLine("remove Vorlanset2 -force:yes").rfind("200", 0), 0u);
  const std::pair<std::string, bool> files[] = {
      {"plain1.img", false}, {"plain1.lvdsk", false}, {"plain2.img", true}, {"plain2.lvdsk", true}};
  for (const auto& [file, kept] : files) EXPECT_EQ(std::filesystem::exists(volume + file), kept) << file;
}

TEST_F(DeviceScriptTest, NamesAndValuesThatWouldBreakTheLineAreRefusedUnsent) {
  LateBoundCaller server(server_.get());
  const std::string demo = Names(server_.get(), "Devices").front();
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> bags = {
      {"quote in a value", {{"sendTo", demo}, {"GetType", "a\"b"}}},
      {"line feed in a value", {{"sendTo", demo}, {"GetType", "a\nb"}}},
      {"quote in a name", {{"sendTo", demo}, {"Get\"Type", ""}}},
      {"CR in sendTo", {{"sendTo", demo + "\r"}, {"GetType", ""}}},
      {"blank in sendTo", {{"sendTo", demo + " x"}, {"GetType", ""}}},
      {"NUL in a value", {{"sendTo", demo}, {"GetType", std::string("a\0b", 3)}}},
  };
  const int sent = SentCount("control");
  for (const auto& [what, pairs] : bags) {
    com::Ptr<IDispatch> bag = Bag(pairs);
    EXPECT_EQ(server.Method("ExecuteCommand", {Variant::Int32(1), Variant::Text(""), Variant::Dispatch(bag.get())}),
              DISP_E_EXCEPTION)
        << what;
    EXPECT_EQ(server.failure().scode, kBadParameters) << what << ": " << server.failure().description;
  }
  EXPECT_EQ(SentCount("control"), sent);
  // A device name of the script's plug-in is a word of the line as well.
  com::Ptr<IDispatch> custom = Bag({{"plugin", "My\"disk"}});
  Variant made;
  EXPECT_EQ(server.Method("CreateDevice", {Variant::Text(""), Variant::Text(""), Variant::Int32(106), Variant::Dispatch(custom.get())},
                          &made),
            DISP_E_EXCEPTION);
  EXPECT_EQ(server.failure().scode, kBadParameters) << server.failure().description;
  EXPECT_EQ(SentCount("add"), 0);
}

TEST_F(DeviceScriptTest, CreationFailuresNameWhatFailed) {
  LateBoundCaller server(server_.get());
  // No name: the image plug-in is asked for nothing it can make.
  com::Ptr<IDispatch> sized = Bag({{"Size", "4"}});
  EXPECT_EQ(server.Method("CreateFile", {Variant::Text("C:"), Variant::Text(""), Variant::Int32(0), Variant::Dispatch(sized.get())}),
            DISP_E_EXCEPTION);
  EXPECT_EQ(server.failure().scode, kError);
  EXPECT_NE(SentAt("control Vorlanset -Size:\"4\""), std::string::npos);
  EXPECT_EQ(LogText().find("-CreateImage:"), std::string::npos);
  // A plug-in the server does not list.
  for (LONG type : {1, 3, 4}) {
    com::Ptr<IDispatch> bag = Bag({{"Pattern", "lib"}});
    ExpectFailure(server, server.Method("CreateFile", {Variant::Text("C:"), Variant::Text("x"), Variant::Int32(type), Variant::Dispatch(bag.get())}),
                  kPluginNotSupported, "Plugin does not support.\n");
  }
  // Any other object than the library's own bag.
  com::Ptr<IDispatch> notABag = Root();
  EXPECT_EQ(server.Method("CreateFile", {Variant::Text("C:"), Variant::Text("x"), Variant::Int32(0), Variant::Dispatch(notABag.get())}),
            DISP_E_TYPEMISMATCH);
  com::Instance<ForeignBag>* foreign = nullptr;
  ASSERT_EQ(com::Instance<ForeignBag>::Create(&foreign), S_OK);
  com::Ptr<IDispatch> held(static_cast<IParameters*>(foreign));
  const int before = SentCount("");
  EXPECT_EQ(server.Method("CreateFile", {Variant::Text("C:"), Variant::Text("x"), Variant::Int32(0), Variant::Dispatch(held.get())}),
            DISP_E_EXCEPTION);
  EXPECT_EQ(server.failure().scode, E_INVALIDARG);
  Variant none;
  for (const char* member : {"CreateTarget", "RemoveDeviceEx"}) {
    const std::vector<Variant> args = std::string(member) == "CreateTarget"
                                          ? std::vector<Variant>{Variant::Text("a"), Variant::Text(""), Variant::Dispatch(held.get())}
                                          : std::vector<Variant>{Variant::Text("demo"), Variant::Bool(false), Variant::Dispatch(held.get())};
    EXPECT_EQ(server.Method(member, args, &none), DISP_E_EXCEPTION) << member;
    EXPECT_EQ(server.failure().scode, E_INVALIDARG) << member;
  }
  EXPECT_EQ(SentCount(""), before);
  // An existing file.
  MakeImage("twice", 4);
  com::Ptr<IDispatch> again = Bag({{"Size", "4"}});
  ExpectFailure(server, server.Method("CreateFile", {Variant::Text("C:"), Variant::Text("twice"), Variant::Int32(0), Variant::Dispatch(again.get())}),
                kError, "Error: \n200 Failed: file already exists. ");
}

TEST_F(DeviceScriptTest, ObjectsMadeByTheirClassIdentifierHaveNoRecord) {
  com::Ptr<IDispatch> device;
  ASSERT_EQ(CoCreateInstance(CLSID_Device, nullptr, CLSCTX_ALL, IID_IDispatch, device.OutVoid()), S_OK);
  LateBoundCaller object(device.get());
  Variant value;
  for (const char* property : {"Name", "Size", "TargetName", "DeviceLUN"}) {
    EXPECT_EQ(object.Get(property, &value), DISP_E_EXCEPTION) << property;
    EXPECT_EQ(object.failure().scode, kDeviceNotFound) << property;
  }
  EXPECT_EQ(object.Method("Refresh", {}), DISP_E_EXCEPTION);
  EXPECT_EQ(object.failure().scode, kDeviceNotFound);
  EXPECT_EQ(Property(device.get(), "Exists")->boolVal, VARIANT_FALSE);
  EXPECT_EQ(Property(device.get(), "IsSnapshotsSupported")->boolVal, VARIANT_FALSE);

  com::Ptr<IDispatch> snapshot;
  ASSERT_EQ(CoCreateInstance(CLSID_Snapshot, nullptr, CLSCTX_ALL, IID_IDispatch, snapshot.OutVoid()), S_OK);
  LateBoundCaller snap(snapshot.get());
  for (const char* property : {"Id", "Name", "Date", "Offset"}) {
    EXPECT_EQ(snap.Get(property, &value), DISP_E_EXCEPTION) << property;
    EXPECT_EQ(snap.failure().scode, kSnapshotNotFound) << property;
  }
}

}  // namespace
}  // namespace lumivanex::testing

// The test program's own module, which its foreign bag holds while it lives.
namespace {
com::ModuleDescription DescribeTestModule() { return {}; }
}  // namespace
LUMIVANE_COM_HOST(DescribeTestModule)
