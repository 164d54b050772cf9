// Volumes and paths made through the provider's methods, called by wbemcli over loopback as an
// SMI-S client calls them: CreateOrModifyElementFromStoragePool makes the image, the device and
// its target on the storage service behind the provider; ExposePaths, HidePaths and
// DeleteProtocolController give and take initiators' access, which libiscsi logins check.

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "tests/cim_provider/tests/provider_fixture.h"
#include "tests/support/control_line/control_line_session.h"
#include "tests/support/file_lines.h"
#include "tests/support/provider_module_home.h"

namespace cim_provider_e2e {
namespace {

const std::string kVolumesHost = "Node_A1";
const std::string kHostA = "iqn.2026-12.local.lumivane:host-a";
const std::string kHostB = "iqn.2026-12.local.lumivane:host-b";
constexpr uint64_t kMiB = 1048576;

class ProviderVolumes : public ProviderFixture {
 protected:
  void SetUp() override {
    ProviderFixture::SetUp();
    // One pass only: the model the methods change is what the tests read, and the pool's
    // remaining space stays what the test read.
    ASSERT_TRUE(test_support::SetProviderTimings(0, 3'600'000));
    std::filesystem::create_directories(data_.Path("volumes/C/images"));
    ASSERT_NO_FATAL_FAILURE(StartStorageService());
    std::string error;
    ASSERT_TRUE(control_.Login(control_port_, control_password_, &error)) << error;
    ASSERT_EQ(control_.Line("acl -cmd:setdefault -action:deny").rfind("200", 0), 0u);
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration(kVolumesHost, 3, true, "C:\\images",
                                               {{"mirror", "Du Plane"}, {"odd", "Floppy"}}));
    ASSERT_NO_FATAL_FAILURE(StartCimServer());
    WaitForPass(0);
  }

  // The path below the namespace of the first instance of `class_name` whose name holds `part`.
  std::string PathOf(const std::string& class_name, const std::string& part = "") {
    for (const std::string& line : test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", class_name).output)) {
      const size_t at = line.find("root/lumivane:");
      if (at != std::string::npos && line.find(part) != std::string::npos) return line.substr(at + 14);
    }
    return "";
  }
  std::string ConcretePool(const std::string& name) { return PathOf("LUMIVANE_ConcretePool", "_" + name + "\""); }

  RunResult Call(const std::string& class_name, const std::string& method) {
    return Wbemcli({"cm"}, "root/lumivane", PathOf(class_name), {method});
  }
  // The return value that wbemcli prints after the method's name; -1 when the call failed.
  static long ReturnValueOf(const RunResult& called, const std::string& method) {
    const size_t at = called.output.find(" " + method + ": ");
    if (called.exit_status != 0 || at == std::string::npos) return -1;
    return std::stol(called.output.substr(at + method.size() + 3));
  }
  RunResult Create(const std::string& name, const std::string& size, const std::string& more = "") {
    return Call("LUMIVANE_StorageConfigurationService",
                "CreateOrModifyElementFromStoragePool.ElementName=\"" + name + "\",ElementType=2,Size=" + size + more);
  }
  long Created(const std::string& name, const std::string& size, const std::string& more = "") {
    const RunResult made = Create(name, size, more);
    const long value = ReturnValueOf(made, "CreateOrModifyElementFromStoragePool");
    if (value != 0) ADD_FAILURE() << name << ":\n" << made.output;
    return value;
  }
  // The value of the property `name` in wbemcli's line of one instance.
  static std::string PropertyOf(const std::string& line, const std::string& name) {
    for (const std::string lead : {" ", ","}) {
      const size_t at = line.find(lead + name + "=");
      if (at == std::string::npos) continue;
      size_t from = at + lead.size() + name.size() + 1;
      if (line[from] == '"') return line.substr(from + 1, line.find('"', from + 1) - from - 1);
      return line.substr(from, line.find(',', from) - from);
    }
    return "";
  }
  // The line of the volume whose ElementName (the name of its image file) is `elementName`.
  std::string VolumeLine(const std::string& elementName) {
    for (const std::string& line : test_support::LinesOf(Wbemcli({"ei"}, "root/lumivane", "LUMIVANE_StorageVolume").output)) {
      if (PropertyOf(line, "ElementName") == elementName) return line;
    }
    return "";
  }
  // The EUI-64 name of the volume made as `elementName`, which LUNames carry.
  std::string VolumeName(const std::string& elementName) { return PropertyOf(VolumeLine(elementName), "Name"); }
  // The SPC of the target with alias `alias`: its path below the namespace.
  std::string SPCPath(const std::string& alias) { return PathOf("LUMIVANE_iSCSINode", alias + "\""); }
  std::string TargetName(const std::string& alias) {
    return "iqn.2026-12.local.lumivane:127.0.0.1-" + alias;
  }

  // The path methods take references of several keys and give arrays of references back,
  // which wbemcli can neither write on its command line nor read: they are called with the
  // CIM-XML request itself, through curl. The reply's text.
  std::string RawCall(const std::string& method, const std::string& parameters) {
    const std::string keys =
        Key("SystemCreationClassName", "LUMIVANE_StorageSystem") + Key("SystemName", kVolumesHost) +
        Key("CreationClassName", "LUMIVANE_ControllerConfigurationService") +
        Key("Name", "ControllerConfigurationService_" + kVolumesHost);
    const std::string body =
        "<?xml version=\"1.0\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\">"
        "<SIMPLEREQ><METHODCALL NAME=\"" + method + "\"><LOCALINSTANCEPATH><LOCALNAMESPACEPATH>"
        "<NAMESPACE NAME=\"root\"/><NAMESPACE NAME=\"lumivane\"/></LOCALNAMESPACEPATH>"
        "<INSTANCENAME CLASSNAME=\"LUMIVANE_ControllerConfigurationService\">" + keys +
        "</INSTANCENAME></LOCALINSTANCEPATH>" + parameters + "</METHODCALL></SIMPLEREQ></MESSAGE></CIM>";
    const RunResult posted = ChildProcess::Run(
        "/usr/bin/curl", {"-s", "-u", "smis:Pool-4-volumes", "-H", "Content-Type: application/xml", "-H",
                          "CIMOperation: MethodCall", "-H", "CIMMethod: " + method, "-H", "CIMObject: root%2Flumivane",
                          "--data-binary", body, "http://127.0.0.1:" + std::to_string(http_port_) + "/cimom"});
    return posted.output;
  }
  static std::string Key(const std::string& name, const std::string& value) {
    return "<KEYBINDING NAME=\"" + name + "\"><KEYVALUE VALUETYPE=\"string\">" + value + "</KEYVALUE></KEYBINDING>";
  }
  static std::string SPCReference(const std::string& targetName, const std::string& class_name = "LUMIVANE_iSCSINode") {
    return "<VALUE.REFERENCE><INSTANCENAME CLASSNAME=\"" + class_name + "\">" +
           Key("SystemCreationClassName", "LUMIVANE_StorageSystem") + Key("SystemName", kVolumesHost) +
           Key("CreationClassName", class_name) + Key("DeviceID", targetName) + "</INSTANCENAME></VALUE.REFERENCE>";
  }
  static std::string Texts(const std::string& name, const std::vector<std::string>& texts) {
    std::string values;
    for (const std::string& text : texts) values += "<VALUE>" + text + "</VALUE>";
    return "<PARAMVALUE NAME=\"" + name + "\" PARAMTYPE=\"string\"><VALUE.ARRAY>" + values + "</VALUE.ARRAY></PARAMVALUE>";
  }
  // The return value of a path method on `volume`, `initiators` and the SPC of the target
  // `targetName` (none when empty); -1, with a failure, without one.
  long PathsValue(const std::string& method, const std::string& volume, const std::vector<std::string>& initiators,
                  const std::string& targetName = "", std::string* reply = nullptr) {
    std::string parameters;
    if (!volume.empty()) parameters += Texts("LUNames", {volume});
    if (!initiators.empty()) parameters += Texts("InitiatorPortIDs", initiators);
    if (!targetName.empty()) {
      parameters += "<PARAMVALUE NAME=\"ProtocolControllers\" PARAMTYPE=\"reference\"><VALUE.REFARRAY>" +
                    SPCReference(targetName) + "</VALUE.REFARRAY></PARAMVALUE>";
    }
    return ReturnOf(RawCall(method, parameters), reply);
  }
  long DeleteController(const std::string& reference, bool deleteUnits) {
    return ReturnOf(RawCall("DeleteProtocolController",
                            "<PARAMVALUE NAME=\"ProtocolController\" PARAMTYPE=\"reference\">" + reference +
                                "</PARAMVALUE><PARAMVALUE NAME=\"DeleteUnits\" PARAMTYPE=\"boolean\"><VALUE>" +
                                (deleteUnits ? "TRUE" : "FALSE") + "</VALUE></PARAMVALUE>"),
                    nullptr);
  }
  static long ReturnOf(const std::string& reply, std::string* whole) {
    if (whole != nullptr) *whole = reply;
    const std::string head = "<RETURNVALUE PARAMTYPE=\"uint32\"><VALUE>";
    const size_t at = reply.find(head);
    if (at == std::string::npos) {
      ADD_FAILURE() << reply;
      return -1;
    }
    return std::stol(reply.substr(at + head.size()));
  }

  // Whether `initiator` logs in to the target `target`; with `data`, writes it to block 0 and
  // reads it back.
  bool LogsIn(const std::string& target, const std::string& initiator, const std::vector<uint8_t>* data = nullptr) {
    storage_service::e2e::IscsiSession session;
    std::string error;
    if (!session.Connect(iscsi_port_, target, initiator, &error)) return false;
    if (data == nullptr) return true;
    std::vector<uint8_t> read;
    EXPECT_TRUE(session.Write(0, *data));
    EXPECT_TRUE(session.Read(0, static_cast<uint32_t>(data->size()), &read));
    EXPECT_EQ(read, *data);
    return true;
  }
  std::string Targets() { return control_.Line("list -what:\"targets\""); }
  // Whether the service lists the target named `name`, and its "clustered" field.
  bool HasTarget(const std::string& name) {
    for (const std::string& line : test_support::LinesOf(Targets())) {
      if (line == "TargetName=" + name) return true;
    }
    return false;
  }
  std::string Clustered(const std::string& name) {
    bool in = false;
    for (const std::string& line : test_support::LinesOf(Targets())) {
      if (line.rfind("TargetName=", 0) == 0) in = line == "TargetName=" + name;
      if (in && line.rfind("clustered=", 0) == 0) return line.substr(10);
    }
    return "<no target>";
  }

  test_support::ControlLineSession control_;
};

TEST_F(ProviderVolumes, AVolumeIsMadeWithItsImageDeviceAndTargetAndFoundAgain) {
  const std::string pool = ConcretePool("gold");
  ASSERT_FALSE(pool.empty());
  const RunResult made = Create("vol1", std::to_string(3 * kMiB + 1000), ",InPool=" + pool);
  ASSERT_EQ(ReturnValueOf(made, "CreateOrModifyElementFromStoragePool"), 0) << made.output;
  EXPECT_NE(made.output.find("Size (uint64): " + std::to_string(3 * kMiB)), std::string::npos)
      << "the size made, in whole MiB:\n" << made.output;
  EXPECT_TRUE(std::filesystem::exists(data_.Path("volumes/C/images/vol1.img")));
  EXPECT_EQ(std::filesystem::file_size(data_.Path("volumes/C/images/vol1.img")), 3 * kMiB);
  const std::string devices = control_.Line("list -what:\"devices\"");
  EXPECT_NE(devices.find("file=C:\\images\\vol1.img"), std::string::npos) << devices;
  EXPECT_NE(devices.find("PoolName=gold"), std::string::npos) << devices;
  EXPECT_TRUE(HasTarget(TargetName("vol1"))) << Targets();
  EXPECT_NE(Targets().find("TargetDevices=Vorlanset1"), std::string::npos) << Targets();

  // TheElement names the volume the model holds, with the size made.
  const size_t at = made.output.find("LUMIVANE_StorageVolume.");
  ASSERT_NE(at, std::string::npos) << made.output;
  const RunResult found = Wbemcli({"gi"}, "root/lumivane", made.output.substr(at, made.output.find('\n', at) - at));
  EXPECT_EQ(found.exit_status, 0) << found.output;
  EXPECT_NE(found.output.find("NumberOfBlocks=" + std::to_string(3 * 2048)), std::string::npos) << found.output;
  EXPECT_EQ(PropertyOf(found.output, "ElementName"), "vol1.img") << found.output;
  EXPECT_FALSE(SPCPath("vol1").empty()) << "the new target's SPC";
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_ProtocolControllerForUnit").output).size(),
            1u);

  // A name of 70 characters makes a device and a target of its first 64, lower-cased.
  const std::string longName = std::string(60, 'L') + "_0123456789";
  EXPECT_EQ(Created(longName, std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string cut = std::string(60, 'l') + "-012";
  EXPECT_TRUE(std::filesystem::exists(data_.Path("volumes/C/images/" + cut + ".img")));
  EXPECT_TRUE(HasTarget(TargetName(cut))) << Targets();
}

TEST_F(ProviderVolumes, RefusalsCreateNothing) {
  const std::string pool = ConcretePool("gold");
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string remaining = PropertyOf(Wbemcli({"gi"}, "root/lumivane", pool).output, "RemainingManagedSpace");
  ASSERT_FALSE(remaining.empty());
  const std::string existing = VolumeLine("vol1.img");
  const std::string volumePath = "LUMIVANE_StorageVolume.SystemCreationClassName=\"LUMIVANE_StorageSystem\",SystemName=\"" +
                                 kVolumesHost + "\",CreationClassName=\"LUMIVANE_StorageVolume\",DeviceID=\"Vorlanset1\"";
  const struct {
    std::string name, size, more;
    long expected;
  } cases[] = {
      {"a/b", "1048576", ",InPool=" + pool, 5},
      {"a\\\\b", "1048576", ",InPool=" + pool, 5},
      {"vol 2", "1048576", ",InPool=" + pool, 5},
      {"vol2", "1048576", ",ElementType=3,InPool=" + pool, 5},
      {"vol2", "1048576", ",InPool=" + pool + ",TheElement=" + volumePath, 1},
      {"vol2", "1048576", ",InPool=" + PathOf("LUMIVANE_DiskPrimordialPool"), 5},
      {"vol2", "1048576", "", 5},
      {"vol2", std::to_string(std::stoull(remaining) + 1), ",InPool=" + pool, 4097},
      {"vol2", "1000", ",InPool=" + pool, 4097},
      {"VOL1", "1048576", ",InPool=" + pool, 5},
      {"vol2", "1048576", ",InPool=" + ConcretePool("mirror"), 1},
      {"vol2", "1048576", ",InPool=" + ConcretePool("odd"), 1},
  };
  for (const auto& c : cases) {
    // ElementType=3 after ElementType=2: wbemcli sends the last value of a parameter.
    const RunResult called = Create(c.name, c.size, c.more);
    EXPECT_EQ(ReturnValueOf(called, "CreateOrModifyElementFromStoragePool"), c.expected)
        << c.name << " " << c.size << " " << c.more << ":\n" << called.output;
  }
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageVolume").output).size(), 1u);
  EXPECT_EQ(VolumeLine("vol1.img"), existing);
  const std::string devices = control_.Line("list -what:\"devices\"");
  EXPECT_EQ(devices.find("Vorlanset2"), std::string::npos) << devices;
  EXPECT_FALSE(std::filesystem::exists(data_.Path("volumes/C/images/vol2.img")));
  WaitForLog("Creating HA (Du Plane) devices is not supported yet (Storage Pool 'mirror')", 0);
}

TEST_F(ProviderVolumes, ExposedPathsAdmitTheirInitiatorsOnlyAndHiddenOnesNoLonger) {
  const std::string pool = ConcretePool("gold");
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + pool), 0);
  ASSERT_EQ(Created("vol2", std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string vol1 = VolumeName("vol1.img"), vol2 = VolumeName("vol2.img");
  ASSERT_FALSE(vol1.empty());
  const std::string target1 = TargetName("vol1"), target2 = TargetName("vol2");
  EXPECT_FALSE(LogsIn(target1, kHostA)) << "no rule admits anyone yet";

  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostA}), 0);
  const std::string rules = control_.Line("acl -cmd:\"list\"");
  EXPECT_NE(rules.find("SMI-S_"), std::string::npos) << rules;
  const std::vector<uint8_t> data(512, 0x5C);
  EXPECT_TRUE(LogsIn(target1, kHostA, &data));
  EXPECT_FALSE(LogsIn(target1, kHostB));
  EXPECT_EQ(Clustered(target1), "no");

  // Two initiators switch the target to multiple connections; one left, back to single.
  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostB}), 0);
  EXPECT_EQ(Clustered(target1), "yes");
  EXPECT_TRUE(LogsIn(target1, kHostB));
  ASSERT_FALSE(SPCPath("vol1").empty());
  EXPECT_EQ(PathsValue("HidePaths", "", {kHostB}, target1), 0);
  EXPECT_EQ(Clustered(target1), "no");
  EXPECT_FALSE(LogsIn(target1, kHostB));
  EXPECT_TRUE(LogsIn(target1, kHostA));

  // An initiator on two SPCs loses only this one's access.
  EXPECT_EQ(PathsValue("ExposePaths", vol2, {kHostA}), 0);
  EXPECT_EQ(PathsValue("HidePaths", "", {kHostA}, target1), 0);
  EXPECT_FALSE(LogsIn(target1, kHostA));
  EXPECT_TRUE(LogsIn(target2, kHostA));
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageHardwareID").output).size(), 1u);
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_AuthorizedPrivilege").output).size(), 1u);

  // Hiding the last volume deletes the target and the SPC.
  std::string hidden;
  EXPECT_EQ(PathsValue("HidePaths", vol1, {}, target1, &hidden), 0);
  EXPECT_EQ(hidden.find("ProtocolControllers"), std::string::npos) << "no SPC comes back:\n" << hidden;
  EXPECT_FALSE(HasTarget(target1)) << Targets();
  EXPECT_TRUE(SPCPath("vol1").empty());
  EXPECT_FALSE(VolumeLine("vol1.img").empty()) << "the volume stays";
}

TEST_F(ProviderVolumes, BadPathRequestsAndAnExistingAliasFail) {
  const std::string pool = ConcretePool("gold");
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string vol1 = VolumeName("vol1.img");
  const std::string target1 = TargetName("vol1");
  EXPECT_EQ(PathsValue("ExposePaths", "", {}), 5);
  EXPECT_EQ(PathsValue("ExposePaths", "", {kHostA}), 5) << "neither a volume nor an SPC";
  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostA + "|" + kHostB}), 5);
  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostA, ""}), 5);
  // The server reads a rule's source that is no iSCSI name as a host (every initiator there)
  // and a blank one as none (everyone).
  for (const std::string notOneInitiator : {" ", "127.0.0.1", "localhost", "ALL"}) {
    EXPECT_EQ(PathsValue("ExposePaths", vol1, {notOneInitiator}), 5) << "'" << notOneInitiator << "'";
  }
  EXPECT_EQ(PathsValue("ExposePaths", "no-such-volume", {kHostA}), 5);
  EXPECT_EQ(PathsValue("ExposePaths", "", {kHostA}, "iqn.2026-12.local.lumivane:none"), 5) << "an SPC not in the model";
  EXPECT_EQ(PathsValue("HidePaths", vol1, {}), 5) << "no SPC";
  EXPECT_EQ(control_.Line("acl -cmd:\"list\"").find("SMI-S_"), std::string::npos);
  EXPECT_FALSE(LogsIn(target1, kHostB));

  // A volume whose SPC was deleted gets a new target of its alias, unless the server has one.
  EXPECT_EQ(DeleteController(SPCReference(target1), true), 0);
  EXPECT_TRUE(SPCPath("vol1").empty());
  EXPECT_FALSE(VolumeLine("vol1.img").empty()) << "DeleteUnits keeps the volumes";
  EXPECT_NE(control_.Line("list -what:\"devices\"").find("Vorlanset1"), std::string::npos);
  EXPECT_EQ(control_.Line("addtarget -name:\"iqn.2026-12.local.lumivane:taken\" -alias:\"vol1.img\"").rfind("200", 0), 0u);
  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostA}), 4);
}

TEST_F(ProviderVolumes, DeletingAControllerEndsItsAccessAndAnswersForUnknownOnes) {
  const std::string pool = ConcretePool("gold");
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string target1 = TargetName("vol1");
  ASSERT_EQ(PathsValue("ExposePaths", VolumeName("vol1.img"), {kHostA, kHostB}), 0);
  EXPECT_EQ(Clustered(target1), "yes");
  EXPECT_TRUE(LogsIn(target1, kHostA));
  // An initiator whose rule the server cannot take fails the call and gets no privilege.
  EXPECT_EQ(PathsValue("ExposePaths", "", {"iqn.2026-12.local.lumivane:q&quot;x"}, target1), 4);
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_AuthorizedPrivilege").output).size(), 2u);
  EXPECT_EQ(DeleteController(SPCReference(target1), false), 0);
  EXPECT_FALSE(HasTarget(target1)) << Targets();
  EXPECT_FALSE(LogsIn(target1, kHostA));
  EXPECT_EQ(control_.Line("acl -cmd:\"list\"").find("SMI-S_"), std::string::npos);
  EXPECT_TRUE(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageHardwareID").output.empty());
  EXPECT_FALSE(VolumeLine("vol1.img").empty());
  EXPECT_EQ(DeleteController(SPCReference(target1), false), 0) << "an SPC the model lacks is deleted already";
  EXPECT_EQ(DeleteController(SPCReference(target1, "LUMIVANE_SCSIFCProtocolController"), false), 5)
      << "a controller of another class";
}

TEST_F(ProviderVolumes, AStoppedServiceFailsTheMethodsAndTheServerGoesOn) {
  const std::string pool = ConcretePool("gold");
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string vol1 = VolumeName("vol1.img");
  service_.Stop(SIGKILL);
  EXPECT_EQ(ReturnValueOf(Create("vol2", std::to_string(kMiB), ",InPool=" + pool), "CreateOrModifyElementFromStoragePool"), 4);
  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostA}), 4);
  EXPECT_EQ(PathsValue("HidePaths", vol1, {}, TargetName("vol1")), 4);
  EXPECT_FALSE(VolumeLine("vol1.img").empty()) << "the server still answers from its model";
}

}  // namespace
}  // namespace cim_provider_e2e
