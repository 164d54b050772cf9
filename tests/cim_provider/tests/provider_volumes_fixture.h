// LumivaneProvider in lumivane-cim-server with the storage service behind it, one pass made,
// and what the tests of the storage methods share: wbemcli calls of the methods and the
// CIM-XML requests that wbemcli cannot write, the instances and values they read back, the
// service's own view through a control connection and iSCSI logins through libiscsi.
#pragma once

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

inline const std::string kVolumesHost = "Node_A1";
inline const std::string kHostA = "iqn.2026-12.local.lumivane:host-a";
inline const std::string kHostB = "iqn.2026-12.local.lumivane:host-b";
// The path of the volume with that DeviceID (which the service names after the device).
inline std::string VolumePath(const std::string& deviceID, const std::string& system = kVolumesHost) {
  return "LUMIVANE_StorageVolume.SystemCreationClassName=\"LUMIVANE_StorageSystem\",SystemName=\"" + system +
         "\",CreationClassName=\"LUMIVANE_StorageVolume\",DeviceID=\"" + deviceID + "\"";
}
inline constexpr uint64_t kMiB = 1048576;
// The replication service is not in the model: the method works for any service path.
inline const std::string kReplicationService =
    "LUMIVANE_ReplicationService.SystemCreationClassName=\"LUMIVANE_StorageSystem\",SystemName=\"" + kVolumesHost +
    "\",CreationClassName=\"LUMIVANE_ReplicationService\",Name=\"ReplicationService_" + kVolumesHost + "\"";

// The return value that wbemcli prints after the method's name; -1 when the call failed.
inline long ReturnValueOf(const RunResult& called, const std::string& method) {
  const size_t at = called.output.find(" " + method + ": ");
  if (called.exit_status != 0 || at == std::string::npos) return -1;
  return std::stol(called.output.substr(at + method.size() + 3));
}

// The wbemcli calls of the storage methods and the instances they read back, whatever storage
// the provider has behind it.
class ProviderMethods : public ProviderFixture {
 protected:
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
};

class ProviderVolumes : public ProviderMethods {
 protected:
  void SetUp() override {
    ProviderMethods::SetUp();
    // One pass only: the model the methods change is what the tests read, and the pool's
    // remaining space stays what the test read.
    ASSERT_TRUE(test_support::SetProviderTimings(0, 3'600'000));
    std::filesystem::create_directories(data_.Path("volumes/C/images"));
    ASSERT_NO_FATAL_FAILURE(StartStorageService());
    std::string error;
    ASSERT_TRUE(control_.Login(control_port_, control_password_, &error)) << error;
    ASSERT_EQ(control_.Line(std::string("acl -cmd:setdefault -action:") + NodeDefaultAccess()).rfind("200", 0), 0u);
    ASSERT_NO_FATAL_FAILURE(PrepareService());
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration(kVolumesHost, 3, true, "C:\\images", MorePools()));
    ASSERT_NO_FATAL_FAILURE(StartCimServer());
    WaitForPass(0);
  }

  // The pool descriptions after "gold" (image files in C:\images).
  virtual std::vector<test_support::ProviderPool> MorePools() const {
    return {{"mirror", "Du Plane", std::nullopt}, {"odd", "Floppy", std::nullopt}};
  }
  // What the test's service holds before the provider's first pass; nothing by default.
  virtual void PrepareService() {}
  // The node's default access rule; deny, so that only the rules the provider adds admit.
  virtual const char* NodeDefaultAccess() const { return "deny"; }

  // The SPC of the target with alias `alias`: its path below the namespace.
  std::string SPCPath(const std::string& alias) { return PathOf("LUMIVANE_iSCSINode", alias + "\""); }
  std::string TargetName(const std::string& alias) {
    return "iqn.2026-12.local.lumivane:127.0.0.1-" + alias;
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

}  // namespace cim_provider_e2e
