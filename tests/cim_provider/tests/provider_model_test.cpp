// The model that the provider's refresh passes build from the storage service, as wbemcli reads
// it through lumivane-cim-server: the provider log, the registered profiles and their
// associations in both namespaces, the storage system with its services, capabilities and
// Ethernet port, the associations that lead from the system to its services, the single
// instances, and the operations no class accepts.

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cim_provider/tests/provider_fixture.h"
#include "tests/support/file_lines.h"

namespace cim_provider_e2e {
namespace {

// Starts a real storage service and CIM server for each test, then compares what wbemcli prints
// with fixed texts and counts. SetUp returns after a first refresh pass, and the tests read the
// model through Names and Instances, or call Wbemcli directly where associations, single instances
// or refusals matter. Two tests wait for further passes and read again, to show that a refresh
// neither adds, drops nor alters anything. The checks count printed lines, so they rely on wbemcli
// putting one instance on one line.
const std::string kHost = "Node_A1";  // kept verbatim in every name the model derives from it
// The object path from which the association queries start. The inner quotes belong to the path
// syntax, and the definition must stay below kHost, because namespace-scope objects of one file
// are initialized in the order they are written.
const std::string kSystem =
    "LUMIVANE_StorageSystem.Name=\"" + kHost + "\",CreationClassName=\"LUMIVANE_StorageSystem\"";

class ProviderModel : public ProviderFixture {
 protected:
  // A fatal assertion inside a helper returns from that helper only, so each start is wrapped to
  // end SetUp as well. The configuration is written before the CIM server starts.
  void SetUp() override {
    ProviderFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartStorageService());
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration(kHost, 3, true));
    ASSERT_NO_FATAL_FAILURE(StartCimServer());
    // Without this wait the tests could read a model that no pass has filled yet. The result is
    // the starting point for the next WaitForPass.
    passed_ = WaitForPass(0);
  }

  // The instance names of `class_name` in `name_space`, one a line.
  std::vector<std::string> Names(const std::string& name_space, const std::string& class_name) const {
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
    // failed command the printed text is still split and returned, so a wrong count in a caller
    // may follow from the failure reported here.
    RunResult names = Wbemcli({"ein"}, name_space, class_name);
    EXPECT_EQ(names.exit_status, 0) << class_name << ":\n" << names.output;
    return test_support::LinesOf(names.output);
  }
  std::string Instances(const std::string& name_space, const std::string& class_name) const {
    // "ei" prints whole instances with their properties, where "ein" in Names prints paths alone.
    RunResult instances = Wbemcli({"ei"}, name_space, class_name);
    EXPECT_EQ(instances.exit_status, 0) << class_name << ":\n" << instances.output;
    return instances.output;
  }

  // The latest pass a test has waited for. Hand it to WaitForPass and store the result, so that
  // each wait asks for a later pass.
  size_t passed_ = 0;
};

TEST_F(ProviderModel, TheProfilesStandInTheInteropNamespaceBeforeAndAfterPasses) {
  // The first round reads what stands after SetUp's pass, the second what stands after one more.
  // The same counts in both mean that a pass neither duplicates the profiles nor removes them.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Names("interop", "LUMIVANE_RegisteredProfile").size(), 2u);
    const std::string subprofiles = Instances("interop", "LUMIVANE_RegisteredSubProfile");
    // The class name with its first key occurs in the path that leads each instance, so this
    // counts instances. The next check finds the same 16 lines by a property.
    EXPECT_EQ(LinesHolding(subprofiles, "LUMIVANE_RegisteredSubProfile.InstanceID=").size(), 16u) << subprofiles;
    EXPECT_EQ(LinesHolding(subprofiles, "AdvertiseTypes=2").size(), 16u) << subprofiles;
    const std::vector<std::string> requires_ = Names("interop", "LUMIVANE_SubProfileRequiresProfile");
    // Health accounts for two of these 17 lines, which is how the total can exceed the 16
    // sub-profiles.
    EXPECT_EQ(requires_.size(), 17u);
    // Health is required by both Array versions, Multiple Computer System by 1.4 alone.
    std::string joined;
    // LinesHolding searches one text, so the separate names are put back together with their line
    // ends.
    for (const std::string& line : requires_) joined += line + "\n";
    EXPECT_EQ(LinesHolding(joined, "LUMIVANE:Health:1.2.0").size(), 2u) << joined;
    const auto multiple = LinesHolding(joined, "LUMIVANE:Multiple Computer System:1.2.0");
    // Fatal, because the next check indexes the first line.
    ASSERT_EQ(multiple.size(), 1u) << joined;
    EXPECT_NE(multiple[0].find("LUMIVANE:Array:1.4"), std::string::npos) << multiple[0];
    // 18 is the 2 profiles and the 16 sub-profiles together.
    EXPECT_EQ(Names("interop", "LUMIVANE_ProfileSoftwareIdentity").size(), 18u);
    passed_ = WaitForPass(passed_);
  }
}

TEST_F(ProviderModel, TheSystemConformsToBothArrayProfilesAcrossNamespaces) {
  const std::string conformance = Instances("root/lumivane", "LUMIVANE_StorageSystemConformsToProfile");
  EXPECT_EQ(LinesHolding(conformance, "ConformantStandard=").size(), 2u) << conformance;
  // Each reference names its namespace: the profiles "interop", the system "root/lumivane".
  const std::regex crossing("ConformantStandard=[^ ]*/interop:?LUMIVANE_RegisteredProfile\\.[^ ]*,"
                            "ManagedElement=[^ ]*/root/lumivane:?LUMIVANE_StorageSystem\\.");
  // The optional colon in the pattern accepts a namespace printed with or without one before the
  // class name. As [^ ]* cannot pass a space, both references must stand in one unbroken run of
  // text.
  size_t crossings = 0;
  // regex_search gives a bool, which adds 1 for a matching line and 0 for another. Both
  // conformance lines must match to reach 2.
  for (const std::string& line : test_support::LinesOf(conformance)) crossings += std::regex_search(line, crossing);
  EXPECT_EQ(crossings, 2u) << conformance;
  // The total of two alone would also fit one version listed twice, so each version is looked for
  // by itself.
  EXPECT_EQ(LinesHolding(conformance, "LUMIVANE:Array:1.4").size(), 1u) << conformance;
  EXPECT_EQ(LinesHolding(conformance, "LUMIVANE:Array:1.2").size(), 1u) << conformance;

  // The interop namespace's own conformance names the system the model holds.
  const std::string interop = Instances("interop", "LUMIVANE_InteropStorageSystemConformsToProfile");
  const auto element = LinesHolding(interop, "ManagedElement=");
  // Exactly one element is expected here, unlike the two conformance lines in root/lumivane, and
  // the check below needs it to exist.
  ASSERT_EQ(element.size(), 1u) << interop;
  EXPECT_NE(element[0].find("Name=\"" + kHost + "\""), std::string::npos) << element[0];

  // A client follows the profiles from the system to the interop namespace.
  RunResult profiles = Wbemcli({"ain", "-ac", "LUMIVANE_StorageSystemConformsToProfile"}, "root/lumivane", kSystem);
  // "ain" asks for the names of associated objects and "-ac" limits the walk to one association
  // class. The query is sent to root/lumivane, yet the names that come back must carry the interop
  // namespace.
  ASSERT_EQ(profiles.exit_status, 0) << profiles.output;
  EXPECT_EQ(LinesHolding(profiles.output, "/interop:LUMIVANE_RegisteredProfile").size(), 2u) << profiles.output;
}

TEST_F(ProviderModel, TheSystemItsServicesCapabilitiesAndPortCarryTheHostsNames) {
  // One row for each class that should have a single instance, with texts its line must hold.
  // Several identifiers do not repeat the class name: LUMIVANE_MaskingCapabilities, for one, is
  // identified by "ControllerMaskingCapabilities".
  const struct {
    const char* class_name;
    std::vector<std::string> parts;
  } cases[] = {
      {"LUMIVANE_StorageSystem",
       {"Name=\"" + kHost + "\"", "InstanceID=\"LUMIVANE:StorageSystem:" + kHost + "\"",
        "ElementName=\"Lumivane Storage Array - " + kHost + "\"", "NameFormat=\"WWN\"", "OperationalStatus=2",
        "HealthState=5", "Dedicated=3"}},
      {"LUMIVANE_StorageConfigurationService",
       {"Name=\"StorageConfigurationService_" + kHost + "\"", "SystemName=\"" + kHost + "\"",
        "SystemCreationClassName=\"LUMIVANE_StorageSystem\"", "EnabledState=5", "RequestedState=12"}},
      {"LUMIVANE_iSCSIConfigurationService", {"Name=\"iSCSIConfigurationService_" + kHost + "\""}},
      {"LUMIVANE_ControllerConfigurationService",
       {"Name=\"ControllerConfigurationService_" + kHost + "\"",
        "ElementName=\"ControllerConfigurationService_" + kHost + "\""}},
      {"LUMIVANE_StorageHardwareIDManagementService",
       {"Name=\"StorageHardwareIDManagementService_" + kHost + "\""}},
      {"LUMIVANE_StorageConfigurationCapabilities",
       {"InstanceID=\"LUMIVANE:StorageConfigurationServiceCap:" + kHost + "\"", "SupportedSynchronousActions=5,6",
        "SupportedStorageElementTypes=2", "SupportedStoragePoolFeatures=3"}},
      {"LUMIVANE_iSCSIConfigurationCapabilities",
       {"InstanceID=\"LUMIVANE:iSCSIConfigurationServiceCap:" + kHost + "\"",
        "iSCSIProtocolEndpointCreationSupported=TRUE", "iSCSINodeCreationSupported=FALSE"}},
      {"LUMIVANE_iSCSICapabilities",
       {"InstanceID=\"LUMIVANE:iSCSICapabilities:" + kHost + "\"", "AuthenticationMethodsSupported=2,4",
        "MaximumSpecificationVersionSupported=255"}},
      {"LUMIVANE_MaskingCapabilities",
       {"InstanceID=\"LUMIVANE:ControllerMaskingCapabilities:" + kHost + "\"", "PortsPerView=4",
        "ExposePathsSupported=TRUE", "UniqueUnitNumbersPerPort=TRUE", "SPCAllowsNoInitiators=TRUE"}},
      {"LUMIVANE_StorageClientSettingData",
       {"InstanceID=\"LUMIVANE:StorageClientSettingData:" + kHost + "\"", "ClientTypes=2,3,4,5,7,9,14,15,32768"}},
      {"LUMIVANE_EthernetPort",
       {"DeviceID=\"LUMIVANE:EthernetPort:" + kHost + "\"", "PermanentAddress=\"dummy--dummy\"",
        "ElementName=\"EthernetPort_" + kHost + "\"", "Status=\"OK\""}},
  };
  for (const auto& c : cases) {
    const std::string instances = Instances("root/lumivane", c.class_name);
    // The dot ends the class name, so "LUMIVANE_StorageSystem." does not count a longer name such
    // as LUMIVANE_StorageSystemPackage.
    EXPECT_EQ(LinesHolding(instances, std::string(c.class_name) + ".").size(), 1u) << instances;
    for (const std::string& part : c.parts) {
      // Exactly one line must hold the part: 0 means a missing or different value, 2 a second
      // instance with the same one.
      EXPECT_EQ(LinesHolding(instances, part).size(), 1u) << c.class_name << ": " << part << " in\n" << instances;
    }
  }
  const std::string capabilities = Instances("root/lumivane", "LUMIVANE_StorageConfigurationCapabilities");
  // These two properties must carry no value. The pattern asks for a digit after the equals sign,
  // so a property printed without a value passes as well as one not printed.
  EXPECT_FALSE(std::regex_search(capabilities, std::regex("SupportedCopyTypes=[0-9]"))) << capabilities;
  EXPECT_FALSE(std::regex_search(capabilities, std::regex("SupportedAsynchronousActions=[0-9]"))) << capabilities;
  // Names also expects exit status 0, so the class has to be known to the server and merely have
  // no instances.
  EXPECT_TRUE(Names("root/lumivane", "LUMIVANE_ReplicationService").empty());
}

TEST_F(ProviderModel, AssociatorsOfTheSystemThroughTheHostedServicesGiveItsServices) {
  // Each association class leads to one service only, so a row failing on its count points at that
  // association rather than at the service.
  const struct {
    const char* association;
    std::string service;
  } cases[] = {
      {"LUMIVANE_HostedStorageConfigurationService", "StorageConfigurationService_" + kHost},
      {"LUMIVANE_HostediSCSIConfigurationService", "iSCSIConfigurationService_" + kHost},
      {"LUMIVANE_HostedControllerConfigurationService", "ControllerConfigurationService_" + kHost},
      {"LUMIVANE_HostedHardwareIDManagementService", "StorageHardwareIDManagementService_" + kHost},
  };
  for (const auto& c : cases) {
    RunResult services = Wbemcli({"ain", "-ac", c.association}, "root/lumivane", kSystem);
    ASSERT_EQ(services.exit_status, 0) << services.output;
    const auto lines = test_support::LinesOf(services.output);
    // A second line would mean that the association also reaches another object; no line would
    // make the index below invalid.
    ASSERT_EQ(lines.size(), 1u) << c.association << ":\n" << services.output;
    EXPECT_NE(lines[0].find("Name=\"" + c.service + "\""), std::string::npos) << lines[0];
  }
  // Through an association without instances there is nothing, and no error.
  RunResult none = Wbemcli({"ain", "-ac", "LUMIVANE_StorageSystemEthernetPort"}, "root/lumivane", kSystem);
  // The port itself is in the model, as the table of classes above checks; it is this association
  // that yields nothing.
  EXPECT_EQ(none.exit_status, 0) << none.output;
  EXPECT_EQ(none.output, "");
}

TEST_F(ProviderModel, TwoPassesOverAnUnchangedServerGiveIdenticalInstances) {
  const std::vector<std::string> classes = {
      "LUMIVANE_StorageSystem", "LUMIVANE_StorageConfigurationService", "LUMIVANE_MaskingCapabilities",
      "LUMIVANE_EthernetPort", "LUMIVANE_HostedStorageConfigurationService", "LUMIVANE_InstalledSoftwareIdentity",
      "LUMIVANE_StorageSystemConformsToProfile", "LUMIVANE_StorageSystemPackage"};
  std::vector<std::string> first;
  for (const std::string& c : classes) first.push_back(Instances("root/lumivane", c));
  // The inner wait's result is where the outer one starts, so two further passes go by before the
  // second reading.
  passed_ = WaitForPass(WaitForPass(passed_));
  for (size_t i = 0; i < classes.size(); ++i) {
    // Two empty answers would compare equal, so the first reading must hold something. The
    // comparison is of the whole text, which makes the order of instances and properties count
    // too.
    EXPECT_FALSE(first[i].empty()) << classes[i];
    EXPECT_EQ(Instances("root/lumivane", classes[i]), first[i]) << classes[i];
  }
}

TEST_F(ProviderModel, SingleInstancesAnswerAnyKeyAndNoClassTakesWrites) {
  // The key matches no instance, yet the single instance is returned under its own InstanceID,
  // "LUMIVANE:iscsi".
  RunResult software = Wbemcli({"gi"}, "root/lumivane", "LUMIVANE_SoftwareIdentity.InstanceID=\"no such key\"");
  ASSERT_EQ(software.exit_status, 0) << software.output;
  EXPECT_NE(software.output.find("InstanceID=\"LUMIVANE:iscsi\""), std::string::npos) << software.output;
  EXPECT_NE(software.output.find("VersionString=\"Lumivane Service Release 5.8\""), std::string::npos);
  EXPECT_NE(software.output.find("Manufacturer=\"Lumivane Project\""), std::string::npos);

  const std::string agent = Instances("interop", "LUMIVANE_SMIAgentSoftware");
  // The closing quote matters: it tells "Lumivane" here from the "Lumivane Project" of the
  // software identity above.
  EXPECT_EQ(LinesHolding(agent, "Manufacturer=\"Lumivane\"").size(), 1u) << agent;
  // Every key of the product is set, its version included, so its path is whole.
  const std::vector<std::string> product = Names("root/lumivane", "LUMIVANE_Product");
  ASSERT_EQ(product.size(), 1u);
  EXPECT_NE(product[0].find("Version=\"5.8\""), std::string::npos) << product[0];
  const std::string package = Instances("root/lumivane", "LUMIVANE_PhysicalPackage");
  EXPECT_EQ(LinesHolding(package, "Model=\"Marrowgate\"").size(), 1u) << package;
  EXPECT_EQ(LinesHolding(package, "OtherPackageType=\"Lumivane storage\"").size(), 1u) << package;

  const std::string path = "LUMIVANE_EthernetPort.SystemCreationClassName=\"LUMIVANE_StorageSystem\",SystemName=\"" +
                           kHost + "\",CreationClassName=\"LUMIVANE_EthernetPort\",DeviceID=\"LUMIVANE:EthernetPort:" +
                           kHost + "\"";
  // The texts in "after" follow the object path on the command line: new property values for
  // create and modify, nothing for delete.
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> after;
  } writes[] = {
      {"create", {"ci"}, {"ElementName=\"changed\""}},
      {"modify", {"mi"}, {"ElementName=\"changed\""}},
      {"delete", {"di"}, {}},
  };
  for (const auto& w : writes) {
    RunResult answer = Wbemcli(w.options, "root/lumivane", path, w.after);
    EXPECT_NE(answer.exit_status, 0) << w.name;
    // A non-zero exit alone could come from a malformed path, so the reason for the refusal is
    // checked too.
    EXPECT_NE(answer.output.find("CIM_ERR_NOT_SUPPORTED"), std::string::npos) << w.name << ":\n" << answer.output;
  }
  // Read after all three attempts: create added no second port and delete did not remove the
  // first.
  EXPECT_EQ(Names("root/lumivane", "LUMIVANE_EthernetPort").size(), 1u) << "the port is still there";
}

TEST_F(ProviderModel, TheLogTracesThePassesAndKeepsThePasswordOut) {
  const std::string path = LogPath();
  // regex_match must cover the whole file name, so anything before or after the pattern fails. For
  // a path without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the full
  // string.
  EXPECT_TRUE(std::regex_match(path.substr(path.rfind('/') + 1), std::regex("lumivane_smis-\\d{8}-\\d{6}\\.log")))
      << path;
  // The log is read once, after SetUp's pass, so every line looked for below must have been
  // written by then. A file that cannot be opened leaves the text empty and fails the loop, which
  // keeps the two absence checks from passing on nothing.
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string log = text.str();
  for (const char* line : {"LOG_ENTER: resource(", "cimple::Resource::Resource",
                           "Resource::Resource(): Refresh thread started successfully.",
                           "LOG_ENTER: server_connection(", "cimple::Resource::ConnectToServer",
                           "LOG_EXIT: storage_system(", "cimple::Resource::AddStorageSystem",
                           "Resource: Resource::RefreshThread()--after mutex. m_continue_refresh_thread = 1"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // The storage service was running before the provider started, so no failed connection should
  // have been logged.
  EXPECT_EQ(log.find("Connection to Lumivane Service can't be established."), std::string::npos);
  EXPECT_EQ(log.find(control_password_), std::string::npos) << "the control password stays out of the log";
}

}  // namespace
}  // namespace cim_provider_e2e
