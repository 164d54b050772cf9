// The CIM server as Cimtuner's service: the planned configuration written, the service
// installed with the server's own options, started (twice), read by wbemcli, stopped (twice)
// and removed.

#include <cstdio>
#include <string>

#include "build_tree_paths.h"
#include "platform/os/service.h"
#include "tests/cimtuner/tests/cimtuner_fixture.h"

namespace cimtuner_e2e {
namespace {

using test_support::ChildProcess;


using CimServerService = CimtunerTest;

// The search takes in the prefix before the text and the CR LF after it, so the message has to end
// where the text ends. A line that goes on after the expected words does not match, while other
// lines of output around it do no harm.
bool Says(const ChildProcess::RunResult& run, const std::string& text) {
  return run.output.find("Configurator: " + text + "\r\n") != std::string::npos;
}

TEST_F(CimServerService, InstallStartServeStopAndRemove) {
  const ChildProcess::RunResult planned = Cimtuner({"--genpegconf"});
  ASSERT_EQ(planned.exit_status, 0) << planned.output;
  // The file is compared byte for byte: CR LF between the entries and none after the last one,
  // sslKeyFilePath.
  EXPECT_EQ(ReadFile(Home("cimserver_planned.conf")),
            "httpPort=5988\r\nslp=false\r\nhttpsPort=5989\r\nsslClientVerificationMode=disabled\r\n"
            "sslCertificateFilePath=\r\nenableAuthentication=true\r\nenableHttpsConnection=true\r\n"
            "enableHttpConnection=true\r\nsslKeyFilePath=");
  PrepareCimServerHome();

  const ChildProcess::RunResult installed =
      Cimtuner({"--install", "--name", kServiceName, "--path", kServer, "--home", Home(""), "--module", kModule,
                "--http-port", "0", "--https-port", "0"});
  // Port 0 on both options overrides the planned 5988 and 5989 and lets the system pick free
  // ports, so the test does not collide with a server that already holds those.
  ASSERT_EQ(installed.exit_status, 0) << installed.output;
  EXPECT_TRUE(Says(installed, "'LumivaneSMISAgent' service has been installed successfully.")) << installed.output;

  const std::string log = os::ServiceLogPath(kServiceName);
  const ChildProcess::RunResult started = Cimtuner({"--start", "--name", kServiceName});
  ASSERT_EQ(started.exit_status, 0) << started.output;
  EXPECT_TRUE(Says(started, "Starting 'LumivaneSMISAgent'...")) << started.output;
  EXPECT_TRUE(Says(started, "'LumivaneSMISAgent' has been started successfully.")) << started.output;
  // A successful start does not tell the port, so the test waits for the server's ready line in
  // the service log and reads the number there.
  const std::optional<std::string> ready = WaitForLineInFile(log, "ready ", 0, 60'000);
  ASSERT_TRUE(ready) << ReadFile(log);
  int http = 0, https = 0;
  // Both conversions have to succeed. A partial match would leave a zero from the initialisation,
  // which for https would look like the expected value.
  ASSERT_EQ(std::sscanf(ready->c_str(), "ready http=%d https=%d", &http, &https), 2) << *ready;
  EXPECT_GT(http, 0);
  EXPECT_EQ(https, 0) << "the planned configuration names no certificate: HTTP alone";

  // Starting a running service is no error: the status stays 0 and just the message differs.
  const ChildProcess::RunResult again = Cimtuner({"--start", "--name", kServiceName});
  EXPECT_EQ(again.exit_status, 0) << again.output;
  EXPECT_TRUE(Says(again, "'LumivaneSMISAgent' is already running.")) << again.output;

  const ChildProcess::RunResult names =
      ClassNames("http://" + std::string(kCimUser) + ":" + kCimPassword + "@127.0.0.1:" + std::to_string(http));
  ASSERT_EQ(names.exit_status, 0) << names.output;
  EXPECT_NE(names.output.find("LUMIVANE_StorageSystem"), std::string::npos) << names.output;
  EXPECT_NE(names.output.find("LUMIVANE_StorageConfigurationService"), std::string::npos);
  // The same query with a wrong password has to fail, which shows that the listing above came from
  // a login that was really checked.
  const ChildProcess::RunResult refused = ClassNames("http://" + std::string(kCimUser) + ":wrong@127.0.0.1:" +
                                                     std::to_string(http));
  EXPECT_NE(refused.exit_status, 0) << "the planned configuration asks for authentication";

  const ChildProcess::RunResult stopped = Cimtuner({"--stop", "--name", kServiceName});
  EXPECT_EQ(stopped.exit_status, 0) << stopped.output;
  EXPECT_TRUE(Says(stopped, "'LumivaneSMISAgent' has been stopped successfully.")) << stopped.output;
  // The state is asked of the service layer directly, so a stop is proved by more than Cimtuner's
  // own message.
  os::ServiceStatus status;
  ASSERT_EQ(os::QueryServiceStatus(kServiceName, &status), os::kErrorSuccess);
  EXPECT_EQ(status.state, os::ServiceState::kStopped);
  EXPECT_EQ(status.exit_code, 0u) << "the server ended cleanly";

  const ChildProcess::RunResult stopped_again = Cimtuner({"--stop", "--name", kServiceName});
  EXPECT_EQ(stopped_again.exit_status, 0) << stopped_again.output;
  EXPECT_TRUE(Says(stopped_again, "'LumivaneSMISAgent' has not beed started.")) << stopped_again.output;

  const ChildProcess::RunResult removed = Cimtuner({"--uninstall", "--name", kServiceName});
  EXPECT_EQ(removed.exit_status, 0) << removed.output;
  EXPECT_TRUE(Says(removed, "'LumivaneSMISAgent' has been uninstalled successfully.")) << removed.output;
  // With the service removed, its name is unknown and a start ends with status 1.
  const ChildProcess::RunResult missing = Cimtuner({"--start", "--name", kServiceName});
  EXPECT_EQ(missing.exit_status, 1) << missing.output;
}

TEST_F(CimServerService, AServiceWhoseProgramCannotRunFailsToStart) {
  // Installing does not check that the program exists, so this step succeeds and the missing file
  // shows up at the start below.
  ASSERT_EQ(Cimtuner({"--install", "--name", kServiceName, "--path", Home("no-such-program")}).exit_status, 0);
  const ChildProcess::RunResult started = Cimtuner({"--start", "--name", kServiceName});
  EXPECT_EQ(started.exit_status, 1);
  EXPECT_NE(started.output.find("Configurator: *ERROR* StartService failed: The system cannot find the file "
                                "specified. (code: 2).\r\n"),
            std::string::npos)
      << started.output;
}

}  // namespace
}  // namespace cimtuner_e2e
