/*
 * Prepares the server's home, starts the processes a test asks for, and gives it wbemcli calls and
 * log waits to observe them with. The steps hand values on through the members:
 * StartStorageService stores the control port and password, WriteConfiguration copies them into
 * the provider's configuration, and StartCimServer stores the HTTP port that Url puts into every
 * wbemcli call. A configuration meant to reach the service is therefore written after the service
 * has started, and Wbemcli is of use only once the CIM server is ready.
 */
#include "tests/cim_provider/tests/provider_fixture.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "build_tree_paths.h"
#include "provider_config/configuration_manager.h"
#include "tests/support/control_line/control_line_session.h"
#include "tests/support/file_lines.h"
#include "tests/support/loopback_service.h"
#include "tests/support/provider_config/provider_configuration.h"
#include "tests/support/provider_module_home.h"

namespace cim_provider_e2e {
namespace {

const std::string kServer = LUMIVANE_BINARY_DIR "/bin/lumivane-cim-server";
const std::string kModule = LUMIVANE_BINARY_DIR "/lib/LumivaneProvider.so";
const std::string kNamespaces = LUMIVANE_SOURCE_DIR "/resources/cim_provider/cimserver_namespaces.conf";
const std::string kWbemcli = "/usr/bin/wbemcli";
const std::string kUser = "smis";
const std::string kPassword = "Pool-4-volumes";

}  // namespace

// Matching is by plain substring and keeps the order of the text; an empty `part` matches every
// line.
std::vector<std::string> LinesHolding(const std::string& text, const std::string& part) {
  std::vector<std::string> lines;
  for (const std::string& line : test_support::LinesOf(text)) {
    if (line.find(part) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

std::unique_ptr<com::testing::RegisteredHive> ProviderFixture::hive_;

void ProviderFixture::SetUpTestSuite() {
  hive_ = std::make_unique<com::testing::RegisteredHive>();
  hive_->Register(com::testing::RegisteredHive::LibraryPath("LumivaneX.so"));
}

void ProviderFixture::TearDownTestSuite() { hive_.reset(); }

void ProviderFixture::SetUp() {
  // A fatal failure in here skips the test's body, yet gtest still runs TearDown, which must cope
  // with a server that was never created.
  ASSERT_TRUE(std::filesystem::exists(kWbemcli)) << "wbemcli (sblim-wbemcli) is not installed";
  ASSERT_TRUE(com::testing::RegisteredHive::KeyExists("CLSID\\{2DE41C61-CD75-43A7-9B87-AD38E3E46FEF}"))
      << "LumivaneX is registered";
  ASSERT_TRUE(test_support::SetProviderTimings(0, kRefreshPeriodMs));
  std::filesystem::copy_file(kNamespaces, home_.Path("cimserver_namespaces.conf"));
  // The temporary stream closes at the end of this statement, so the file is complete before any
  // server process starts.
  std::ofstream(home_.Path("cimserver_planned.conf")) << "enableHttpsConnection=false\n";
  // The same user and password go into Url, so wbemcli logs in as the user added here.
  RunResult added = ChildProcess::Run(kServer, {"--home", home_.path(), "--add-user", kUser}, kPassword + "\n");
  ASSERT_EQ(added.exit_status, 0) << added.output;
}

void ProviderFixture::TearDown() {
  // The CIM server stops before the storage service, so the provider unloads while the service is
  // still up. `server_` is null when a test started none, and a test may have killed the service
  // itself.
  if (server_ && server_->IsStarted()) {
    EXPECT_EQ(server_->Stop(SIGTERM), 0) << "the server unloads the provider and ends cleanly:\n" << server_->output();
  }
  if (service_.IsRunning()) service_.Stop(SIGTERM);
}

void ProviderFixture::StartStorageService() {
  test_support::LoopbackServicePorts ports;
  std::string error;
  ASSERT_TRUE(test_support::StartLoopbackService(service_, data_.path(), &ports, &error)) << error;
  // Reached only after a successful start; a failed one leaves the members as they were.
  control_port_ = ports.control;
  iscsi_port_ = ports.iscsi;
  control_password_ = ports.password;
}

void ProviderFixture::StartStorageServiceAndLogIn(test_support::ControlLineSession* control) {
  std::filesystem::create_directories(data_.Path("volumes/C/images"));
  // An ASSERT inside the called function returns from that function only; without this wrapper the
  // login would be tried on a service that did not start.
  ASSERT_NO_FATAL_FAILURE(StartStorageService());
  std::string error;
  ASSERT_TRUE(control->Login(control_port_, control_password_, &error)) << error;
}

void ProviderFixture::AddDevice(test_support::ControlLineSession& control, const std::string& name,
                                const std::string& target, const std::string& pairs) {
  const std::string file = "C:\\images\\" + name + ".img";
  EXPECT_NE(control.Line("control Vorlanset -CreateImage:\"" + file + "\" -Size:\"1\"").find("Completed"),
            std::string::npos);
  // Without a target its separating space goes too: name "loose" gives `add loose
  // -file:"C:\images\loose.img" ` followed by `pairs` as they stand.
  const std::string reply =
      control.Line("add " + name + (target.empty() ? "" : " " + target) + " -file:\"" + file + "\" " + pairs);
  // With position 0, rfind can match only at the start, so this accepts replies that begin with
  // 200.
  EXPECT_EQ(reply.rfind("200", 0), 0u) << reply;
}

void ProviderFixture::WriteConfiguration(const std::string& host, int log_level, bool basic_connection,
                                         const std::string& pool_folder,
                                         const std::vector<test_support::ProviderPool>& more_pools) {
  ASSERT_TRUE(test_support::WriteProviderConfiguration(
      home_.Path(ConfigurationManager::kConfigFileName),
      {host, control_port_, control_password_, log_level, basic_connection, pool_folder, more_pools}));
}

void ProviderFixture::StartCimServer() {
  server_ = std::make_unique<ChildProcess>();
  std::string error;
  ASSERT_TRUE(server_->Start(kServer, {"--home", home_.path(), "--module", kModule, "--http-port", "0",
                                       "--https-port", "0"},
                             &error))
      << error;
  const auto ready = server_->WaitForLine("ready ", kWaitMs);
  ASSERT_TRUE(ready) << server_->output();
  int https = 0;
  // Both ports were asked for as 0, so the real one is known only from this line: "ready
  // http=40123 https=0" stores 40123. The second number is read just to check the line's form.
  ASSERT_EQ(std::sscanf(ready->c_str(), "ready http=%d https=%d", &http_port_, &https), 2) << *ready;
}

std::string ProviderFixture::LogPath() const {
  std::string found;
  // With an error code the iterator over a missing folder is empty instead of throwing, and the
  // path returned is empty.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(home_.Path("logs"), ignored)) {
    found = entry.path().string();
  }
  return found;
}

size_t ProviderFixture::WaitForLog(const std::string& text, size_t from) {
  const auto found = test_support::WaitForTextInFile(LogPath(), text, from, kWaitMs);
  EXPECT_TRUE(found) << "no line with '" << text << "' in the provider log " << LogPath();
  // The end offset lets calls be chained so that each finds only later lines; after a timeout the
  // test has failed but goes on from the old offset.
  return found ? found->end : from;
}

std::string ProviderFixture::Url(const std::string& name_space) const {
  return "http://" + kUser + ":" + kPassword + "@127.0.0.1:" + std::to_string(http_port_) + "/" + name_space;
}

RunResult ProviderFixture::Wbemcli(const std::vector<std::string>& options, const std::string& name_space,
                                   const std::string& object, const std::vector<std::string>& after) const {
  std::vector<std::string> arguments = options;
  // For options {"gi"} and object "X" the arguments are `gi` and the URL ending in
  // `/root/lumivane:X`; for a method call `after` holds the method with its parameters.
  arguments.push_back(Url(name_space) + (object.empty() ? "" : ":" + object));
  arguments.insert(arguments.end(), after.begin(), after.end());
  return ChildProcess::Run(kWbemcli, arguments);
}

}  // namespace cim_provider_e2e
