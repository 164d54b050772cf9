// Cimtuner's command line: which action runs, when the usage is printed, and what an install
// stores for the service, against a service manager with a registry of its own.

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "platform/os/service.h"
#include "tests/cimtuner/tests/cimtuner_fixture.h"

namespace cimtuner_e2e {
namespace {

using test_support::ChildProcess;

// Compared byte for byte with the program's output, so a change to the help text must be made here
// too. In the table below this value also marks the rows whose output has no log prefixes.
const std::string kUsage =
    "Configurator of Lumivane SMI-S Agent.\n\nUsage:\n\n"
    "--install                 - installs the service as service \"name\";\n"
    "    --login <name>        - the service account name;\n"
    "    --password <password> - the service account password;\n"
    "    --delayed             - turn on DelayedAutoStart option, service group is not registered;\n"
    "    --timeout <value in ms>  - set service preshutdown wait timeout in ms;\n"
    "--uninstall               - uninstalls the service \"name\";\n"
    "--name <name>             - changes service name to \"name\"\n"
    "--display <display name>  - changes service display name to \"display name\"\n"
    "--path <path>             - changes path of service's executable to \"path\"\n"
    "-h, --help                - show help message.\n\n\n";

using CommandLine = CimtunerTest;

// Runs Cimtuner once per row and compares the exit status and text. Printing the usage counts as
// success and gives 0; the other rows name services that do not exist or start service mode from a
// plain process, and give 1.
TEST_F(CommandLine, ActionsAndTheUsage) {
  // The rows fix which argument wins. An option without its value, as in "--start --name", prints
  // the usage instead of acting, and a help switch beats "--install". Given both "--install" and
  // "--stop", the stop is what runs. "/h" asks for help but "/help" does not: with no action
  // beside it, that row ends in service mode.
  const struct {
    std::vector<std::string> arguments;
    int exit_status;
    std::string output;  // the whole output, or the log lines' texts after their prefixes
  } cases[] = {
      {{"--name"}, 0, kUsage},
      {{"--start", "--name"}, 0, kUsage},
      {{"-?"}, 0, kUsage},
      {{"/h"}, 0, kUsage},
      {{"-h", "--install", "--name", "X"}, 0, kUsage},
      {{"--help"}, 0, kUsage},
      {{"--install", "--stop", "--name", "X"}, 1,
       "Configurator: Stopping 'X'...\n"
       "Configurator: *ERROR* OpenService failed: The specified service does not exist as an installed service. "
       "(code: 1060).\n"},
      {{"plain", "/help", "-x", "--delayed"}, 1, "Configurator: Starting in service mode...\n"},
      {{"--start", "--name", "Missing"}, 1,
       "Configurator: Starting 'Missing'...\n"
       "Configurator: *ERROR* OpenService failed: The specified service does not exist as an installed service. "
       "(code: 1060).\n"},
      {{"--uninstall", "--name", "Missing"}, 1,
       "Configurator: Uninstalling 'Missing' service...\n"
       "Configurator: *ERROR* OpenService failed: The specified service does not exist as an installed service. "
       "(code: 1060).\n"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments) joined += argument + " ";
    const ChildProcess::RunResult run = Cimtuner(c.arguments);
    EXPECT_EQ(run.exit_status, c.exit_status) << joined << run.output;
    // The usage is printed without log prefixes, so it is compared whole; cutting three fields off
    // its lines would spoil it.
    if (c.output == kUsage) {
      EXPECT_EQ(run.output, kUsage) << joined;
      continue;
    }
    std::string texts;
    for (const std::string& line : LinesOf(run.output)) {
      // "m/d h:mm:ss.mmm tid " before the label
      std::size_t at = 0;
      // Finds the third space, the one before the label. In "1/2 3:04:05.006 77 Configurator: x"
      // the spaces are at 3, 15 and 18, and the text from 19 on is kept. A line with fewer than
      // three spaces is kept whole; the npos check ends the loop there, since npos + 1 wraps to 0
      // and would start the search again.
      for (int field = 0; field < 3 && at != std::string::npos; ++field) at = line.find(' ', at + 1);
      texts += (at == std::string::npos ? line : line.substr(at + 1)) + "\n";
    }
    EXPECT_EQ(texts, c.output) << joined;
  }
  // SetUp set the folder variables in this process too, so this call sees the same service records
  // as the Cimtuner runs above.
  std::vector<std::string> names;
  ASSERT_EQ(os::ServiceNames(&names), os::kErrorSuccess);
  EXPECT_TRUE(names.empty()) << "no action installed anything";
}

// Installs a service with known options and unknown words mixed, then reads its record back. It
// goes on to a second install under the same name, a command line that is too long, and the
// uninstall.
TEST_F(CommandLine, AnInstallKeepsTheUnknownArgumentsInTheServicesCommandLine) {
  const ChildProcess::RunResult installed =
      Cimtuner({"--name", "Agent", "--install", "--path", "/usr/bin/sleep", "--delayed", "word", "--unknown", "value",
                "/help", "--timeout", "5000", "--display", "The Agent", "-v"});
  ASSERT_EQ(installed.exit_status, 0) << installed.output;
  // Log lines end in CRLF, which the search text includes.
  EXPECT_NE(installed.output.find("Configurator: Installing 'Agent' service...\r\n"), std::string::npos);
  EXPECT_NE(installed.output.find("Configurator: 'Agent' service has been installed successfully.\r\n"),
            std::string::npos);
  os::ServiceConfig config;
  ASSERT_EQ(os::QueryServiceConfig("Agent", &config), os::kErrorSuccess);
  EXPECT_EQ(config.executable, "/usr/bin/sleep");
  // Known options are taken out together with their values; what is left keeps its order behind
  // the executable. "value" stays because "--unknown" is no option of Cimtuner's, and "/help" is
  // passed on like any other word.
  EXPECT_EQ(config.command_line,
            (std::vector<std::string>{"/usr/bin/sleep", "word", "--unknown", "value", "/help", "-v"}));
  EXPECT_TRUE(config.delayed_automatic_start);
  EXPECT_EQ(config.preshutdown_timeout_ms, 5000u);
  EXPECT_EQ(config.display_name, "The Agent");
  EXPECT_EQ(config.description, "Lumivane SMI-S Agent CIMOM");
  // A delayed start is a flag beside the start type, which stays automatic.
  EXPECT_EQ(config.start_type, os::ServiceStartType::kAutomatic);

  // The name is taken now, so the service manager refuses the second install instead of replacing
  // the first record.
  const ChildProcess::RunResult again = Cimtuner({"--install", "--name", "Agent", "--path", "/usr/bin/sleep"});
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_NE(again.output.find("*ERROR* CreateService failed: The specified service already exists. (code: 1073)."),
            std::string::npos)
      << again.output;

  // Without a path the service runs Cimtuner itself; arguments past the command line's room
  // are left out.
  std::vector<std::string> arguments = {"--install", "--name", "Long"};
  // Each of these takes 1001 bytes with its terminator, 10010 in all, so they cannot all fit in
  // 4096. Each has a letter of its own, which keeps them distinct.
  for (int i = 0; i < 10; ++i) arguments.push_back(std::string(1000, static_cast<char>('a' + i)));
  ASSERT_EQ(Cimtuner(arguments).exit_status, 0);
  ASSERT_EQ(os::QueryServiceConfig("Long", &config), os::kErrorSuccess);
  EXPECT_EQ(config.executable, LUMIVANE_BINARY_DIR "/bin/Cimtuner");
  // Counts one byte for the end of the whole list and one for the end of each entry.
  std::size_t bytes = 1;
  for (const std::string& entry : config.command_line) bytes += entry.size() + 1;
  EXPECT_LE(bytes, 4096u);
  // The room left after the path, its end and the list's end, divided by the size of one argument.
  // With a path of 50 characters it is (4096 - 52) / 1001 = 4, so the command line has 5 entries.
  // It is computed because the build folder's length can change the result: a path of 91
  // characters leaves room for 3.
  const std::size_t fitting = (4096 - (config.executable.size() + 2)) / 1001;
  EXPECT_EQ(config.command_line.size(), 1 + fitting) << "the path and the arguments that fit";
  // Makes sure that some arguments were really left out; if all ten fitted, the checks above would
  // say nothing about the limit.
  EXPECT_LT(fitting, 10u);

  const ChildProcess::RunResult removed = Cimtuner({"--uninstall", "--name", "Agent"});
  EXPECT_EQ(removed.exit_status, 0) << removed.output;
  EXPECT_NE(removed.output.find("Configurator: 'Agent' has been uninstalled successfully.\r\n"), std::string::npos);
  // The query must find no record at all after the uninstall, not one that is merely stopped.
  EXPECT_EQ(os::QueryServiceConfig("Agent", &config), os::kErrorServiceDoesNotExist);
}

TEST_F(CommandLine, AnAccountThatNamesNoUserIsNotInstalledAndItsPasswordNeverShows) {
  const ChildProcess::RunResult run = Cimtuner({"--install", "--name", "Agent", "--path", "/usr/bin/sleep", "--login",
                                                "no-such-user-here", "--password", "Hidden-Pass-1"});
  EXPECT_EQ(run.exit_status, 1);
  // Only the start of the message is compared; the reason after the colon is left open.
  EXPECT_NE(run.output.find("*ERROR* CreateService failed: "), std::string::npos) << run.output;
  // The password was on the command line of a failing install, so this covers the error output as
  // well as the normal log.
  EXPECT_EQ(run.output.find("Hidden-Pass-1"), std::string::npos);
  os::ServiceConfig config;
  // The refused account must leave no half-made service behind.
  EXPECT_EQ(os::QueryServiceConfig("Agent", &config), os::kErrorServiceDoesNotExist);
}

// A path the planned configuration cannot carry as it is (one that would end its line and start
// a setting of its own, or lose its blanks when read) is refused with its reason, and the file
// that was there stays: authentication stays on.
TEST_F(CommandLine, APlannedConfigurationNeverTakesAPathThatItsLinesCannotHold) {
  // This run must succeed, since its file is what the refused runs are measured against. It also
  // shows that a blank inside a path is allowed; only one at either end is refused.
  ASSERT_EQ(Cimtuner({"--genpegconf", "--ssl_cert", "/certs/a b.cert", "--ssl_key", "/keys/k.key"}).exit_status, 0);
  const std::string planned = ReadFile(Home("cimserver_planned.conf"));
  // Without this check, an unchanged file would not prove that authentication is still on.
  ASSERT_NE(planned.find("enableAuthentication=true"), std::string::npos) << planned;
  // A lone LF, a lone CR and the pair each count as a line break. If the first row were written as
  // given, "enableAuthentication=false" would stand on a line of its own. The reason also speaks
  // of a NUL, but no row has one: a program argument ends at its first NUL.
  const struct {
    const char* option;
    std::string path;
    const char* reason;
  } cases[] = {
      {"--ssl_key", "/keys/k.key\nenableAuthentication=false", "the key path holds a line break or a NUL"},
      {"--ssl_key", "/keys/k.key\renableAuthentication=false", "the key path holds a line break or a NUL"},
      {"--ssl_cert", "/certs/c.cert\r\nenableHttpConnection=false", "the certificate path holds a line break or a NUL"},
      {"--ssl_cert", " /certs/c.cert", "the certificate path begins or ends with a blank or a TAB"},
      {"--ssl_key", "/keys/k.key\t", "the key path begins or ends with a blank or a TAB"},
  };
  for (const auto& c : cases) {
    const ChildProcess::RunResult run = Cimtuner({"--genpegconf", c.option, c.path});
    EXPECT_EQ(run.exit_status, 1) << c.path << run.output;
    EXPECT_NE(run.output.find("*ERROR* Cannot write the CIM server's planned configuration '" +
                              Home("cimserver_planned.conf") + "': " + c.reason + "."),
              std::string::npos)
        << run.output;
    // Comparing the whole file after each row also catches a refusal that comes only after the
    // file was emptied or partly written.
    EXPECT_EQ(ReadFile(Home("cimserver_planned.conf")), planned) << c.path;
  }
}


// What the service tool gives the service manager reads back whole, delayed start or not.
using ServiceRecords = CimtunerTest;

// Installs one service with a delayed start and one without, side by side in the same registry,
// and expects records that differ only in name and in the delayed flag.
TEST_F(ServiceRecords, QueryServiceConfigReadsBackEveryFieldTheServiceToolGave) {
  // The account has to name an existing user, and the one running the test surely does. The entry
  // belongs to the C library and must not be freed.
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  for (const bool delayed : {false, true}) {
    const std::string name = delayed ? "Delayed" : "Plain";
    std::vector<std::string> arguments = {"--install", "--name", name, "--path", "/usr/bin/sleep", "--login",
                                          user->pw_name, "--password", "unused", "--timeout", "1500"};
    if (delayed) arguments.push_back("--delayed");
    const ChildProcess::RunResult installed = Cimtuner(arguments);
    ASSERT_EQ(installed.exit_status, 0) << installed.output;
    EXPECT_EQ(installed.output.find("unused"), std::string::npos) << "the password is never logged";
    // Declared inside the loop, so that values read for the first service cannot pass for those of
    // the second.
    os::ServiceConfig config;
    ASSERT_EQ(os::QueryServiceConfig(name, &config), os::kErrorSuccess);
    EXPECT_EQ(config.service_type, os::kServiceOwnProcess) << name;
    EXPECT_EQ(config.start_type, os::ServiceStartType::kAutomatic) << name;
    EXPECT_EQ(config.error_control, os::kServiceErrorNormal) << name;
    EXPECT_EQ(config.load_order_group, "") << name;
    EXPECT_EQ(config.tag, 0u) << name << ": no driver";
    EXPECT_TRUE(config.dependencies.empty()) << name;
    EXPECT_EQ(config.account, user->pw_name) << name;
    EXPECT_EQ(config.executable, "/usr/bin/sleep") << name;
    // Without "--display" the name stays empty; the service name is not put in its place.
    EXPECT_EQ(config.display_name, "") << name;
    EXPECT_EQ(config.description, "Lumivane SMI-S Agent CIMOM") << name;
    EXPECT_EQ(config.delayed_automatic_start, delayed) << name;
    EXPECT_EQ(config.preshutdown_timeout_ms, 1500u) << name;
    // Just the executable: the login, the password and the timeout were used up as options, so the
    // password does not reach the stored command line.
    EXPECT_EQ(config.command_line, std::vector<std::string>{"/usr/bin/sleep"}) << name;
  }
}

}  // namespace
}  // namespace cimtuner_e2e
