// LumivaneProvider loaded by lumivane-cim-server with the namespace table it ships, driven over
// loopback by wbemcli as an SMI-S client would: class names, class definitions, method calls
// and requests to classes that have no instances.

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

#include "build_tree_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace cim_provider_e2e {
namespace {

using test_support::ChildProcess;
using RunResult = ChildProcess::RunResult;

const std::string kServer = LUMIVANE_BINARY_DIR "/bin/lumivane-cim-server";
const std::string kModule = LUMIVANE_BINARY_DIR "/lib/LumivaneProvider.so";
const std::string kNamespaces =
    LUMIVANE_SOURCE_DIR "/resources/cim_provider/cimserver_namespaces.conf";
const std::string kWbemcli = "/usr/bin/wbemcli";
const std::string kUser = "smis";
const std::string kPassword = "Pool-4-volumes";

const std::string kControllerService =
    "LUMIVANE_ControllerConfigurationService.SystemCreationClassName=\"LUMIVANE_StorageSystem\","
    "SystemName=\"LumivaneStorage1\",CreationClassName=\"LUMIVANE_ControllerConfigurationService\","
    "Name=\"ControllerConfigurationService_LumivaneStorage1\"";
const std::string kVolume =
    "LUMIVANE_StorageVolume.SystemCreationClassName=\"LUMIVANE_StorageSystem\","
    "SystemName=\"LumivaneStorage1\",CreationClassName=\"LUMIVANE_StorageVolume\",DeviceID=\"1\"";
const std::string kHostedPool =
    "LUMIVANE_HostedConcretePool.GroupComponent=LUMIVANE_StorageSystem.Name=\"LumivaneStorage1\","
    "CreationClassName=\"LUMIVANE_StorageSystem\",PartComponent=LUMIVANE_ConcretePool."
    "InstanceID=\"LUMIVANE:ConcretePool_LumivaneStorage1_pool\"";

class ProviderServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kWbemcli)) << "wbemcli (sblim-wbemcli) is not installed";
    std::filesystem::copy_file(kNamespaces, home_.Path("cimserver_namespaces.conf"));
    std::ofstream(home_.Path("cimserver_planned.conf")) << "enableHttpsConnection=false\n";
    RunResult added =
        ChildProcess::Run(kServer, {"--home", home_.path(), "--add-user", kUser}, kPassword + "\n");
    ASSERT_EQ(added.exit_status, 0) << added.output;
    server_ = std::make_unique<ChildProcess>();
    std::string error;
    ASSERT_TRUE(server_->Start(kServer, {"--home", home_.path(), "--module", kModule, "--http-port", "0",
                                         "--https-port", "0"},
                               &error))
        << error;
    const std::optional<std::string> ready = server_->WaitForLine("ready ", 60'000);
    ASSERT_TRUE(ready) << server_->output();
    int https = 0;
    ASSERT_EQ(std::sscanf(ready->c_str(), "ready http=%d https=%d", &port_, &https), 2) << *ready;
  }
  void TearDown() override {
    if (server_) {
      EXPECT_EQ(server_->Stop(SIGTERM), 0) << "the server ends cleanly on SIGTERM";
    }
  }

  std::string url(const std::string& name_space = "root/lumivane") const {
    return "http://" + kUser + ":" + kPassword + "@127.0.0.1:" + std::to_string(port_) + "/" +
           name_space;
  }
  // wbemcli's answer to `command` on `object` (a path below the namespace, or empty).
  RunResult wbemcli(const std::vector<std::string>& options, const std::string& object,
                              const std::vector<std::string>& after = {}) {
    std::vector<std::string> argv = options;
    argv.push_back(url() + (object.empty() ? "" : ":" + object));
    argv.insert(argv.end(), after.begin(), after.end());
    return ChildProcess::Run(kWbemcli, argv);
  }

  test_support::TemporaryFolder home_{"lumivane-cim-provider"};
  std::unique_ptr<ChildProcess> server_;
  int port_ = 0;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(ProviderServer, ClassNamesHoldEveryProviderClass) {
  RunResult names = wbemcli({"ecn"}, "");
  ASSERT_EQ(names.exit_status, 0) << names.output;
  std::set<std::string> provider_classes;
  for (const std::string& line : lines_of(names.output)) {
    const size_t at = line.find("LUMIVANE_");
    if (at != std::string::npos) provider_classes.insert(line.substr(at));
  }
  EXPECT_EQ(provider_classes.size(), 147u) << names.output;
  for (const char* name : {"LUMIVANE_StorageSystem", "LUMIVANE_StorageConfigurationService",
                           "LUMIVANE_HostedConcretePool", "LUMIVANE_AlertIndication"}) {
    EXPECT_EQ(provider_classes.count(name), 1u) << name;
  }
}

TEST_F(ProviderServer, ClassDefinitionsShowMethodsParametersAndInheritedProperties) {
  RunResult service = wbemcli({"-dx", "gc"}, "LUMIVANE_StorageConfigurationService");
  ASSERT_EQ(service.exit_status, 0) << service.output;
  const std::string& xml = service.output;
  const size_t method = xml.find("<METHOD NAME=\"CreateOrModifyElementFromStoragePool\"");
  ASSERT_NE(method, std::string::npos) << xml;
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
  const std::string job_part = body.substr(job, body.find("</PARAMETER.REFERENCE>", job) - job);
  EXPECT_NE(job_part.find("<QUALIFIER NAME=\"Out\" TYPE=\"boolean\"><VALUE>TRUE"),
            std::string::npos)
      << job_part;
  EXPECT_NE(xml.find("<METHOD NAME=\"CreateReplicationLog\""), std::string::npos);
  for (const char* inherited : {"<PROPERTY NAME=\"SystemName\"", "<PROPERTY NAME=\"EnabledState\"",
                                "<PROPERTY NAME=\"ElementName\"", "<PROPERTY NAME=\"Started\""}) {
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
    EXPECT_NE(system.output.find(own), std::string::npos) << own << " in\n" << system.output;
  }
}

TEST_F(ProviderServer, MethodCallsReachTheClassesMethodsByName) {
  const struct {
    std::string object;
    std::string method;
    std::string answer;  // wbemcli's error line names the CIM status
  } cases[] = {
      // Found whatever its letter case, and answered by the provider, which does not serve it.
      {kControllerService, "exposepaths", "CIM_ERR_NOT_SUPPORTED"},
      {kControllerService, "HidePaths", "CIM_ERR_NOT_SUPPORTED"},
      // Not a method of the class.
      {kVolume, "ExposePaths", "CIM_ERR_METHOD_NOT_FOUND"},
      {kHostedPool, "RequestStateChange", "CIM_ERR_METHOD_NOT_FOUND"},
      {kHostedPool, "ExposePaths", "CIM_ERR_METHOD_NOT_FOUND"},
  };
  for (const auto& c : cases) {
    RunResult called = wbemcli({"cm"}, c.object, {c.method});
    EXPECT_NE(called.exit_status, 0) << c.object << " " << c.method;
    EXPECT_NE(called.output.find(c.answer), std::string::npos)
        << c.object << " " << c.method << ":\n" << called.output;
  }
}

TEST_F(ProviderServer, ClassesWithoutInstancesAnswerEmptyAndNotFound) {
  for (const char* name : {"LUMIVANE_StorageSystem", "LUMIVANE_HostedConcretePool",
                           "LUMIVANE_iSCSISession"}) {
    RunResult names = wbemcli({"ein"}, name);
    EXPECT_EQ(names.exit_status, 0) << name << ":\n" << names.output;
    EXPECT_EQ(names.output, "") << name;
  }
  RunResult volume = wbemcli({"gi"}, kVolume);
  EXPECT_NE(volume.exit_status, 0);
  EXPECT_NE(volume.output.find("CIM_ERR_NOT_FOUND"), std::string::npos) << volume.output;

  // The interop namespace serves the profile classes and nothing else of the module.
  RunResult profiles = ChildProcess::Run(kWbemcli, {"ein", url("interop") + ":LUMIVANE_RegisteredProfile"});
  EXPECT_EQ(profiles.exit_status, 0) << profiles.output;
  RunResult volumes = ChildProcess::Run(kWbemcli, {"ein", url("interop") + ":LUMIVANE_StorageVolume"});
  EXPECT_NE(volumes.exit_status, 0) << volumes.output;
}

}  // namespace
}  // namespace cim_provider_e2e
