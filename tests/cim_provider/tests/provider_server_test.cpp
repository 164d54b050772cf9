// LumivaneProvider loaded by lumivane-cim-server with the namespace table it ships, driven over
// loopback by wbemcli as an SMI-S client would, with no storage server to reach: class names,
// class definitions, method calls and requests to classes that have no instances.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cim_provider/tests/provider_fixture.h"
#include "tests/support/file_lines.h"

namespace cim_provider_e2e {
namespace {

// The path of a service with its four keys, for the method calls that the provider itself answers.
// The adjacent literals join into one string, so the commas at their ends are the separators
// between keys.
const std::string kControllerService =
    "LUMIVANE_ControllerConfigurationService.SystemCreationClassName=\"LUMIVANE_StorageSystem\","
    "SystemName=\"LumivaneStorage1\",CreationClassName=\"LUMIVANE_ControllerConfigurationService\","
    "Name=\"ControllerConfigurationService_LumivaneStorage1\"";
// Serves two checks: a method its class lacks, and a get of an instance that does not exist.
const std::string kVolume =
    "LUMIVANE_StorageVolume.SystemCreationClassName=\"LUMIVANE_StorageSystem\","
    "SystemName=\"LumivaneStorage1\",CreationClassName=\"LUMIVANE_StorageVolume\",DeviceID=\"1\"";
// An association's keys are references, written without quotes. The keys after each reference
// belong to the object it names, so Name and CreationClassName go with GroupComponent and
// InstanceID with PartComponent.
const std::string kHostedPool =
    "LUMIVANE_HostedConcretePool.GroupComponent=LUMIVANE_StorageSystem.Name=\"LumivaneStorage1\","
    "CreationClassName=\"LUMIVANE_StorageSystem\",PartComponent=LUMIVANE_ConcretePool."
    "InstanceID=\"LUMIVANE:ConcretePool_LumivaneStorage1_pool\"";

// Starts the CIM server but no storage service, so the tests see how classes and methods answer
// while the model holds no volumes or pools.
class ProviderServer : public ProviderFixture {
 protected:
  void SetUp() override {
    ProviderFixture::SetUp();
    // A fatal failure inside a helper returns from that helper alone. The wrapper makes it end
    // SetUp too, and GoogleTest then skips the test body.
    ASSERT_NO_FATAL_FAILURE(StartCimServer());
  }

  // wbemcli's answer to `options` on `object` (a path below the provider's namespace, or empty).
  RunResult wbemcli(const std::vector<std::string>& options, const std::string& object,
                    const std::vector<std::string>& after = {}) const {
    // Fixes the namespace to root/lumivane; a request to another one, such as interop, has to call
    // the fixture's Wbemcli directly.
    return Wbemcli(options, "root/lumivane", object, after);
  }
};

TEST_F(ProviderServer, ClassNamesHoldEveryProviderClass) {
  RunResult names = wbemcli({"ecn"}, "");
  ASSERT_EQ(names.exit_status, 0) << names.output;
  std::set<std::string> provider_classes;
  for (const std::string& line : test_support::LinesOf(names.output)) {
    const size_t at = line.find("LUMIVANE_");
    // Keeps the text from the prefix on, which drops whatever wbemcli prints before the class
    // name. The search is case-sensitive, so the lower-case "lumivane" of the namespace does not
    // match.
    if (at != std::string::npos) provider_classes.insert(line.substr(at));
  }
  // An exact count: adding or removing a class means changing it here and in
  // provider_refresh_test.cpp, which expects the same 147.
  EXPECT_EQ(provider_classes.size(), 147u) << names.output;
  for (const char* name : {"LUMIVANE_StorageSystem", "LUMIVANE_StorageConfigurationService",
                           "LUMIVANE_HostedConcretePool", "LUMIVANE_AlertIndication"}) {
    EXPECT_EQ(provider_classes.count(name), 1u) << name;
  }
}

TEST_F(ProviderServer, ClassDefinitionsShowMethodsParametersAndInheritedProperties) {
  // With -dx wbemcli prints the XML it exchanges, which shows the parameter types and qualifiers
  // that the checks below look for.
  RunResult service = wbemcli({"-dx", "gc"}, "LUMIVANE_StorageConfigurationService");
  ASSERT_EQ(service.exit_status, 0) << service.output;
  const std::string& xml = service.output;
  const size_t method = xml.find("<METHOD NAME=\"CreateOrModifyElementFromStoragePool\"");
  ASSERT_NE(method, std::string::npos) << xml;
  // Cut at the method's closing tag, so that a parameter of the same name in another method cannot
  // satisfy the checks.
  const std::string body = xml.substr(method, xml.find("</METHOD>", method) - method);
  for (const char* part : {
           "TYPE=\"uint32\"",
           "<PARAMETER NAME=\"ElementName\" TYPE=\"string\"",
           "<PARAMETER NAME=\"ElementType\" TYPE=\"uint16\"",
           "<PARAMETER.REFERENCE NAME=\"Job\" REFERENCECLASS=\"CIM_ConcreteJob\"",
           "<PARAMETER.REFERENCE NAME=\"Goal\" REFERENCECLASS=\"CIM_ManagedElement\"",
           "<PARAMETER NAME=\"Size\" TYPE=\"uint64\"",
           "<PARAMETER.REFERENCE NAME=\"InPool\" REFERENCECLASS=\"CIM_StoragePool\"",
           "<PARAMETER.REFERENCE NAME=\"TheElement\" REFERENCECLASS=\"CIM_LogicalElement\"",
           "<QUALIFIER NAME=\"In\"", "<QUALIFIER NAME=\"Out\""}) {
    EXPECT_NE(body.find(part), std::string::npos) << part << " in\n" << body;
  }
  // Job is an output alone; Size and TheElement go both ways.
  const size_t job = body.find("NAME=\"Job\"");
  // Narrowed again to the one parameter, since the Out qualifier of Size or TheElement would
  // otherwise match.
  const std::string job_part = body.substr(job, body.find("</PARAMETER.REFERENCE>", job) - job);
  EXPECT_NE(job_part.find("<QUALIFIER NAME=\"Out\" TYPE=\"boolean\"><VALUE>TRUE"),
            std::string::npos)
      << job_part;
  EXPECT_NE(xml.find("<METHOD NAME=\"CreateReplicationLog\""), std::string::npos);
  for (const char* inherited : {"<PROPERTY NAME=\"SystemName\"", "<PROPERTY NAME=\"EnabledState\"",
                                "<PROPERTY NAME=\"ElementName\"", "<PROPERTY NAME=\"Started\""}) {
    // Searched in the whole reply, because properties stand outside the method's element.
    EXPECT_NE(xml.find(inherited), std::string::npos) << inherited;
  }

  RunResult system = wbemcli({"-dx", "gc"}, "LUMIVANE_StorageSystem");
  ASSERT_EQ(system.exit_status, 0) << system.output;
  for (const char* own :
       {"<PROPERTY NAME=\"TargetAlias\" TYPE=\"string\" CLASSORIGIN=\"LUMIVANE_StorageSystem\"",
        "<PROPERTY NAME=\"TargetID\" TYPE=\"string\" CLASSORIGIN=\"LUMIVANE_StorageSystem\"",
        "<PROPERTY NAME=\"LumivaneServiceID\" TYPE=\"string\" "
        "CLASSORIGIN=\"LUMIVANE_StorageSystem\"",
        "<PROPERTY.ARRAY NAME=\"Dedicated\""}) {
    // CLASSORIGIN in the first three fragments shows that the class declares the property itself;
    // for Dedicated only its being an array is checked.
    EXPECT_NE(system.output.find(own), std::string::npos) << own << " in\n" << system.output;
  }
}

TEST_F(ProviderServer, MethodCallsReachTheClassesMethodsByName) {
  // The two statuses tell apart where a call ends: NOT_SUPPORTED means the method was found in the
  // class, METHOD_NOT_FOUND that the lookup by name failed. ExposePaths is tried on a volume and
  // on an association.
  const struct {
    std::string object;
    std::string method;
    std::string answer;  // wbemcli's error line names the CIM status
  } cases[] = {
      // Found whatever its letter case, and answered by the provider, which does not serve it.
      {kControllerService, "attachdevice", "CIM_ERR_NOT_SUPPORTED"},
      {kControllerService, "HideDefaultLUs", "CIM_ERR_NOT_SUPPORTED"},
      // Not a method of the class.
      {kVolume, "ExposePaths", "CIM_ERR_METHOD_NOT_FOUND"},
      {kHostedPool, "RequestStateChange", "CIM_ERR_METHOD_NOT_FOUND"},
      {kHostedPool, "ExposePaths", "CIM_ERR_METHOD_NOT_FOUND"},
  };
  for (const auto& c : cases) {
    RunResult called = wbemcli({"cm"}, c.object, {c.method});
    EXPECT_NE(called.exit_status, 0) << c.object << " " << c.method;
    // The volume and the pool association name no existing instance, yet the expected answer is
    // about the method, not CIM_ERR_NOT_FOUND.
    EXPECT_NE(called.output.find(c.answer), std::string::npos)
        << c.object << " " << c.method << ":\n" << called.output;
  }
}

// Having no instances is no error for an enumeration, which succeeds and prints nothing, but it is
// one for a get of a named instance.
TEST_F(ProviderServer, ClassesWithoutInstancesAnswerEmptyAndNotFound) {
  for (const char* name : {"LUMIVANE_StorageSystem", "LUMIVANE_HostedConcretePool",
                           "LUMIVANE_iSCSISession"}) {
    RunResult names = wbemcli({"ein"}, name);
    EXPECT_EQ(names.exit_status, 0) << name << ":\n" << names.output;
    EXPECT_EQ(names.output, "") << name;
  }
  RunResult volume = wbemcli({"gi"}, kVolume);
  EXPECT_NE(volume.exit_status, 0);
  // The exit status alone would also be non-zero for other failures, such as an unreachable
  // server; the status name ties it to the missing instance.
  EXPECT_NE(volume.output.find("CIM_ERR_NOT_FOUND"), std::string::npos) << volume.output;

  // The interop namespace serves the profile classes and nothing else of the module.
  RunResult profiles = Wbemcli({"ein"}, "interop", "LUMIVANE_RegisteredProfile");
  // Only success is asked for here, not how many profiles are listed.
  EXPECT_EQ(profiles.exit_status, 0) << profiles.output;
  RunResult volumes = Wbemcli({"ein"}, "interop", "LUMIVANE_StorageVolume");
  // A served class without instances would exit with 0, as in the loop above, so a non-zero status
  // shows that interop refuses the class.
  EXPECT_NE(volumes.exit_status, 0) << volumes.output;
}

}  // namespace
}  // namespace cim_provider_e2e
