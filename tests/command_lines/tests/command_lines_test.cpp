// Every program of ours, run with --help, --version, an unknown option, and the missing value,
// missing operand or out-of-range port its command line can have: what it prints on which stream
// and its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "platform/os/suite_version.h"
#include "tests/support/program_streams.h"
#include "tests/support/temporary_folder.h"

// POSIX leaves the declaration of this variable to the program that uses it. WithoutDisplay walks
// it.
extern char** environ;

namespace {

using test_support::ProgramStreams;
using test_support::RunKeepingStreamsApart;

// A bad command line and the problem the program names first.
struct Refusal {
  // The words after the program's name. An empty list runs the program with no arguments at all.
  std::vector<std::string> arguments;
  // The bare problem, without the program's name before it or the usage after it. The test adds
  // both when it compares standard error.
  std::string problem;
};

// One row of the table below, and the parameter of one test. The strings are expected output, so a
// change to a program's usage or messages has to be made here too.
struct Program {
  std::string path;       // below the build tree
  // Compared as a prefix of the help text. A value that ends in a newline pins down the whole
  // first line, and one without it leaves the rest of that line open.
  std::string synopsis;   // how its usage begins
  // Looked up anywhere in the help text, spaces included, so the column alignment of the usage
  // counts as well.
  std::string line;       // one line of the usage: an option or operand with its default
  std::vector<Refusal> refusals;  // beside the unknown option every program refuses

  // The part after the last slash: "bin/lumivane-regsvr" gives "lumivane-regsvr". A path without a
  // slash comes back whole, because npos + 1 wraps to 0.
  std::string Name() const { return path.substr(path.rfind('/') + 1); }
};

// A new program gets its checks by a new row here. Numeric refusals mostly sit one step outside
// the accepted range, such as 65536 for a port or 256 for a block, so a limit that moves by one is
// noticed. A row with an empty refusal list is still tested with the unknown option.
const std::vector<Program> kPrograms = {
    {"bin/lumivane-storage-service",
     "usage: lumivane-storage-service --data DIR [--listen ADDR] [--control-port N] [--service-port N]\n",
     "  --max-pending-connections N           connections each listener holds at once before their login "
     "(default 64, iSCSI 256)\n",
     {{{"--data"}, "option --data needs a value"},
      {{"--data", "/tmp/x", "--control-port", "65536"},
       "option --control-port takes a port from 0 to 65535, not '65536'"},
      {{"--data", "relative"}, "option --data takes an absolute folder, not 'relative'"},
      {{"--listen", "0.0.0.0"}, "option --data is required"}}},
    {"bin/lumivane-backup-server", "usage: lumivane-backup-server --data DIR [--listen ADDR] [--port N]\n",
     "  --port N       its TCP port, 0 for an ephemeral one (default 0)\n",
     {{{"--data", "/tmp/x", "--port"}, "option --port needs a value"},
      {{"--data", "/tmp/x", "--port", "65536"}, "option --port takes a port from 0 to 65535, not '65536'"},
      {{"--data", "/tmp/x", "--listen", "localhost"},
       "option --listen takes a numeric IPv4 address, not 'localhost'"}}},
    {"bin/lumivane-cim-server",
     "usage: lumivane-cim-server --home DIR --module PATH [--listen ADDR] [--http-port N] [--https-port N]\n"
     "       lumivane-cim-server --home DIR --add-user NAME\n",
     "  --http-port N    the HTTP port, 0 for an ephemeral one (default the planned configuration's)\n",
     {{{"--home"}, "option --home needs a value"},
      {{"--home", "/tmp/x", "--module", "m.so", "--https-port", "70000"},
       "option --https-port takes a port from 0 to 65535, not '70000'"},
      {{"--home", "/tmp/x"}, "option --module is required"}}},
    {"bin/lumivane-cim-mofc", "usage: lumivane-cim-mofc --out DIR --include-prefix PREFIX [--include-dir DIR]...",
     "  --class NAME             a class to generate, with the classes it needs (repeatable, default every class)\n",
     {{{"--out", "/tmp/x", "--include-prefix"}, "option --include-prefix needs a value"},
      {{"--out", "/tmp/x", "--include-prefix", "p"}, "missing FILE.mof"}}},
    {"bin/lumivane-mirror-nodes", "usage: lumivane-mirror-nodes [--nodes 2|3] [--size MIB] [--sync clear|asis]",
     "  --block B|auto        the loopback block 127.B.0.N of the nodes; auto: a free one of the tests' (default 1)\n",
     {{{"--size"}, "option --size needs a value"},
      {{"--nodes", "4"}, "option --nodes takes a number from 2 to 3, not '4'"},
      {{"--block", "256"}, "option --block takes a block from 1 to 255 or auto, not '256'"},
      {{"--delay", "5+"}, "option --delay takes a delay in ms with an optional +JITTER in ms, not '5+'"},
      {{"--heartbeat-node", "2"}, "option --heartbeat-node takes three nodes"}}},
    {"bin/lumivane-test-leftover-sweep", "usage: lumivane-test-leftover-sweep [--root DIR] [--idle SECONDS]\n",
     "  --root DIR      the folder to sweep (default /tmp)\n",
     {{{"--root", "tmp"}, "option --root takes an absolute folder, not 'tmp'"},
      {{"--idle", "604801"}, "option --idle takes a number from 0 to 604800, not '604801'"}}},
    {"bin/lumivane-regsvr", "usage: lumivane-regsvr [-u] MODULE\n",
     "  -u          call the module's DllUnregisterServer instead of DllRegisterServer (default off)\n",
     {{{"-u"}, "missing MODULE"}, {{"a.so", "b.so"}, "unexpected argument 'b.so'"}}},
    {"bin/lumivane-typelib-gen", "usage: lumivane-typelib-gen DESCRIPTION HEADER SOURCE INCLUDE\n",
     "  INCLUDE      the path by which SOURCE includes HEADER\n",
     {{{"d.txt", "h.h", "s.cpp"}, "missing INCLUDE"}}},
    {"bin/lumivane-services", "usage: lumivane-services create NAME PROGRAM [ARG...]\n",
     "  COMMAND...  create, delete, start, stop, list or boot, with its words\n",
     {{{}, "missing COMMAND"}, {{"stop"}, "command stop NAME, not 'stop'"}}},
    {"bin/lumivane-service-host", "usage: lumivane-service-host NAME\n",
     "  NAME        the service to run (the service manager starts the host)\n", {{{}, "missing NAME"}}},
    {"bin/lumivane-vss-snapshot", "usage: lumivane-vss-snapshot --volume NAME [NAME...] [--volume NAME...]\n",
     "  --volume NAME [NAME...]  the volumes of the snapshot set (required, repeatable)\n",
     {{{"--volume"}, "option --volume needs a value"}, {{"E:"}, "unexpected argument 'E:'"}}},
    {"bin/lumivane-vss-agent", "usage: lumivane-vss-agent --snapshot-id N [--match-a N] [--match-b N]",
     "  --commit-delay MS  the commit delay the block carries (default 0)\n",
     {{{"--snapshot-id"}, "option --snapshot-id needs a value"},
      {{"--snapshot-id", "4294967296"}, "option --snapshot-id takes a number from 0 to 4294967295, not '4294967296'"}}},
    {"bin/lumivane-conformance-compare",
     "usage: lumivane-conformance-compare --lun NAME PATH_URL SECOND_PATH_URL DEVIATIONS...\n",
     "  --passes NAME FILE                              the tests LUN NAME must pass for real (repeatable, default "
     "none)\n",
     {{{"--lun", "a", "b", "c"}, "option --lun needs NAME PATH_URL SECOND_PATH_URL DEVIATIONS (4 values)"},
      {{"REFERENCE"}, "option --lun is required"}}},
    {"tests/lumivane-initiator-node", "usage: lumivane-initiator-node --state DIR [--hooks NOT_RUNNING DELAY]",
     "  --state DIR                the initiator service's state folder (required)\n",
     {{{"--state"}, "option --state needs a value"},
      {{"--state", "/tmp/x", "--hooks", "1"}, "option --hooks needs NOT_RUNNING DELAY (2 values)"}}},
    {"bin/bench-iscsi-load",
     "usage: bench-iscsi-load ADDRESS PORT TARGET LUN BLOCKS SECONDS [--request-kib N] [--random]\n",
     "  PORT                  the portal's port\n",
     {{{"127.0.0.1"}, "missing PORT"},
      {{"127.0.0.1", "65536", "iqn.x", "0", "8", "1"}, "PORT takes a port from 1 to 65535, not '65536'"},
      {{"127.0.0.1", "0", "iqn.x", "0", "8", "1"}, "PORT takes a port from 1 to 65535, not '0'"}}},
    {"bin/bench-iscsi-initiators", "usage: bench-iscsi-initiators [SECONDS] [IMAGE_MIB]\n",
     "  IMAGE_MIB   the demo image's size in MiB (default 256)\n",
     {{{"0"}, "SECONDS takes a number from 1 to 3600, not '0'"}}},
    {"bin/bench_console_refresh", "usage: bench_console_refresh [--servers N] [--devices N] [--runs N] [--real N]",
     "  --runs N     full refreshes measured (default 5)\n", {{{"--runs"}, "option --runs needs a value"}}},
    {"bin/bench_command_order", "usage: bench_command_order\n", "  --version   print the suite's version and exit\n",
     {{{"1000"}, "unexpected argument '1000'"}}},
    {"bin/bench_instance_map", "usage: bench_instance_map\n", "  --help, -h  print this help and exit\n", {}},
    {"bin/bench_log_viewer", "usage: bench_log_viewer\n", "  --help, -h  print this help and exit\n", {}},
    {"bin/bench_markup", "usage: bench_markup\n", "  --help, -h  print this help and exit\n", {}},
    {"bin/bench_registry", "usage: bench_registry\n", "  --help, -h  print this help and exit\n", {}},
    {"bin/bench_snapshot_memory", "usage: bench_snapshot_memory [FOLDER] [SNAPSHOTS] [CACHE_MIB]\n",
     "  CACHE_MIB   the map cache's budget in MiB (default 32)\n",
     {{{"/tmp", "0"}, "SNAPSHOTS takes a number from 1 to 1000, not '0'"}}},
    {"bin/bench_tape_list", "usage: bench_tape_list\n", "  --help, -h  print this help and exit\n", {}},
    {"bin/bench_ui_report", "usage: bench_ui_report\n", "  --help, -h  print this help and exit\n", {}},
    {"tests/platform_os_file_probe", "usage: platform_os_file_probe open|hold PATH ACCESS SHARE\n",
     "  COMMAND...  open, hold, open-device, hold-device or replace-and-hang, with its words\n",
     {{{}, "missing COMMAND"}, {{"open", "/tmp/x"}, "unknown command or words: 'open'"}}},
    {"tests/foundation_network_ping_probe", "usage: foundation_network_ping_probe [ADDRESS]...\n",
     "  ADDRESS...  the addresses to ping (default none)\n", {}},
    {"tests/mirror_plugin_tracker_files_writer", "usage: mirror_plugin_tracker_files_writer FOLDER\n",
     "  FOLDER      the folder of the files it writes\n", {{{}, "missing FOLDER"}}},
};

// GoogleTest finds this function through the namespace of Program and uses it wherever it shows
// the parameter. Without it the struct would be printed as raw bytes.
void PrintTo(const Program& program, std::ostream* out) { *out << program.path; }

// The macro has to expand to a string literal, because it is joined to the "/" beside it at
// compile time before the path is added.
ProgramStreams RunProgram(const Program& program, const std::vector<std::string>& arguments) {
  return RunKeepingStreamsApart(LUMIVANE_BINARY_DIR "/" + program.path, arguments);
}

// Splits at newlines and drops them. A final newline adds no empty entry, so "a\nb\n" gives two
// lines and back() is the last printed one. Empty lines in the middle are kept, and an empty text
// gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Holds no state of its own; it ties the test below to a Program as its parameter.
class CommandLineOf : public ::testing::TestWithParam<Program> {};

// The help text is fetched first and then serves as the reference for the rest: -h has to print
// the same, and a refused command line has to repeat it on standard error after the problem.
TEST_P(CommandLineOf, HelpAndVersionAnswerOnStandardOutputAndABadLineOnStandardError) {
  const Program& program = GetParam();
  const ProgramStreams help = RunProgram(program, {"--help"});
  // A failure here ends the test, since the later comparisons are made against this output.
  ASSERT_EQ(help.exit_status, 0) << help.error << help.standard_error;
  EXPECT_EQ(help.standard_error, "");
  EXPECT_TRUE(help.standard_output.starts_with(program.synopsis)) << help.standard_output;
  EXPECT_NE(help.standard_output.find(program.line), std::string::npos) << help.standard_output;
  // One line per option, each with its default (or that it is required); --help and --version last.
  const std::vector<std::string> lines = Lines(help.standard_output);
  // Guards the index below: size() is unsigned, so subtracting 2 from a shorter list would wrap to
  // a huge number.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(lines[lines.size() - 2].starts_with("  --help, -h  ")) << help.standard_output;
  EXPECT_TRUE(lines.back().starts_with("  --version  ")) << help.standard_output;
  // Leaves out the last two lines, --help and --version, which carry no default. Writing the bound
  // as i + 2 keeps the unsigned arithmetic from going below zero.
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    // Option lines are recognised by two spaces and a dash. The synopsis and the operand lines,
    // such as "  PORT ...", need no default and are passed over.
    if (!lines[i].starts_with("  -")) continue;
    // The last bracket is the one that counts, since a meaning may hold others before it. For "its
    // TCP port, 0 for an ephemeral one (default 0)" the part cut out is " (default 0)".
    const size_t meaning_end = lines[i].rfind(" (");
    ASSERT_NE(meaning_end, std::string::npos) << lines[i];
    const std::string said = lines[i].substr(meaning_end);
    // Three openings are accepted. The one for required options is left unclosed in the
    // comparison, so " (required, repeatable)" passes as well as " (required)".
    EXPECT_TRUE(said.ends_with(")") && (said.starts_with(" (default ") || said.starts_with(" (repeatable, default ") ||
                                        said.starts_with(" (required")))
        << lines[i];
  }
  EXPECT_EQ(RunProgram(program, {"-h"}).standard_output, help.standard_output);
  // A usage that cannot be written is no success.
  const ProgramStreams full = RunKeepingStreamsApart(
      "/bin/sh", {"-c", "exec \"$0\" --help > /dev/full", LUMIVANE_BINARY_DIR "/" + program.path});
  // The shell is there for the redirection alone. It takes the word after its script as $0, and
  // exec replaces it with the program, so the status and the error text are the program's own.
  // Every write to /dev/full fails with the error for a full device.
  EXPECT_EQ(full.exit_status, 1) << full.error;
  EXPECT_EQ(full.standard_error, program.Name() + ": cannot write to standard output: No space left on device\n");

  const ProgramStreams version = RunProgram(program, {"--version"});
  EXPECT_EQ(version.exit_status, 0) << version.error;
  // The whole output is compared, so the version is one line with nothing before or after it.
  EXPECT_EQ(version.standard_output, program.Name() + " (Lumivane suite) " + os::kSuiteVersion + "\n");
  EXPECT_EQ(version.standard_error, "");

  // A copy, because the parameter is const and the refusal common to all programs is added to it.
  std::vector<Refusal> refusals = program.refusals;
  refusals.push_back({{"--no-such-option"}, "unknown option '--no-such-option'"});
  for (const Refusal& refusal : refusals) {
    const ProgramStreams refused = RunProgram(program, refusal.arguments);
    // Status 2 is kept for a bad command line, apart from the 1 of a failed write above.
    EXPECT_EQ(refused.exit_status, 2) << refusal.problem << "\n" << refused.error;
    EXPECT_EQ(refused.standard_output, "") << refusal.problem;
    // The program's name and the problem on one line, then the complete usage. For lumivane-regsvr
    // with -u alone that is "lumivane-regsvr: missing MODULE", followed by the text --help prints.
    EXPECT_EQ(refused.standard_error, program.Name() + ": " + refusal.problem + "\n" + help.standard_output);
  }
}

// Names each test after its program, so a failure or a filter shows which one is meant. GoogleTest
// requires these names to be unique, so two rows must not end up with the same name after the
// replacement below.
INSTANTIATE_TEST_SUITE_P(OurPrograms, CommandLineOf, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           std::string name = info.param.Name();
                           for (char& c : name) {
                             // Test names may hold letters, digits and underscores, so
                             // "lumivane-vss-agent" becomes "lumivane_vss_agent". The cast is
                             // needed because isalnum is undefined for negative char values.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The environment of this process without the variables that name a display, with the
// configuration folders in `folder`.
std::vector<std::string> WithoutDisplay(const test_support::TemporaryFolder& folder) {
  std::vector<std::string> environment;
  // The list of the environment ends with a null pointer and has no count.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name is cut at the first '=', since a value may contain that character too. Comparing
    // whole names keeps variables that merely begin with one of those below.
    const std::string name = text.substr(0, text.find('='));
    // HOME and XDG_CONFIG_HOME are dropped along with the display variables because they are added
    // again after the loop. Leaving the old entries in would give the program two values for one
    // name.
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" || name == "HOME" ||
        name == "XDG_CONFIG_HOME") {
      continue;
    }
    environment.push_back(text);
  }
  // Points the program's settings at the caller's folder instead of the user's own. The folder has
  // to outlive the run that uses this environment.
  environment.push_back("HOME=" + folder.path());
  environment.push_back("XDG_CONFIG_HOME=" + folder.path());
  return environment;
}

// A display number that no X server of this machine serves.
std::string AbsentDisplay() {
  // The loop has no end condition of its own and leaves at the first free number. X servers keep
  // their local socket at /tmp/.X11-unix/X followed by the display number, so if X4000 exists and
  // X4001 does not, the result is ":4001".
  for (int number = 4000;; ++number) {
    struct stat status;
    if (stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &status) != 0) return ":" + std::to_string(number);
  }
}

TEST(ConsoleCommandLine, HelpPrintsTheFlagsAndTheConsoleKeepsItsOwnSyntax) {
  // Just the path is filled in, which is all RunProgram reads. The console is not a row of the
  // table because its flags start with a slash and its usage does not follow the rules checked
  // there.
  const Program console{"bin/LumivaneManagementConsole", "", "", {}};
  const ProgramStreams help = RunProgram(console, {"--help"});
  EXPECT_EQ(help.exit_status, 0) << help.error << help.standard_error;
  EXPECT_EQ(help.standard_error, "");
  EXPECT_TRUE(help.standard_output.starts_with("usage: LumivaneManagementConsole [/NoSkin] [/NoTray] [/ExtLoadTrace] "
                                               "[/Autoconnect PORT]\n"))
      << help.standard_output;
  EXPECT_NE(help.standard_output.find("  /Autoconnect PORT  connect at start"), std::string::npos);
  // Among its flags, "-help" is none of its own: only the whole word --help asks for the usage.
  test_support::TemporaryFolder folder;
  const ProgramStreams flag = RunKeepingStreamsApart(LUMIVANE_BINARY_DIR "/bin/LumivaneManagementConsole",
                                                     {"-help"}, WithoutDisplay(folder));
  // Status 1 is neither the 0 of a printed usage nor the 2 of the refusals above. The program went
  // on to start, and the environment it was given names no display.
  EXPECT_EQ(flag.exit_status, 1) << flag.error;
  EXPECT_EQ(flag.standard_output, "");
}

TEST(ConsoleCommandLine, WithoutADisplayTheGuiProgramsSaySoInOneLineAndExitWith1) {
  test_support::TemporaryFolder folder;
  // Taken once, before the table, so the variable that is set and the message that is expected
  // carry the same number.
  const std::string absent = AbsentDisplay();
  const struct {
    // The bare file name, used both for the path below bin and as the prefix of the expected
    // message.
    std::string program;
    // Entries of the form NAME=value. An empty list leaves DISPLAY unset while "DISPLAY=" sets it
    // to nothing, and both have to give the same message.
    std::vector<std::string> set;  // beside the environment without a display
    std::string line;
  } cases[] = {
      {"LumivaneManagementConsole", {"DISPLAY="}, "no display: set DISPLAY or QT_QPA_PLATFORM"},
      {"LumivaneManagementConsole", {}, "no display: set DISPLAY or QT_QPA_PLATFORM"},
      {"LumivaneManagementConsole", {"DISPLAY=" + absent},
       "no display: the display '" + absent + "' cannot be opened; set DISPLAY or QT_QPA_PLATFORM"},
      {"LumivaneManagementConsole", {"QT_QPA_PLATFORM=no-such-platform"},
       "no display: the platform 'no-such-platform' cannot start; set DISPLAY or QT_QPA_PLATFORM"},
      {"LumivaneSMISConfigurator", {"DISPLAY="}, "no display: set DISPLAY or QT_QPA_PLATFORM"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so the settings of one do not carry over into the next.
    std::vector<std::string> environment = WithoutDisplay(folder);
    // WithoutDisplay has removed the variables set here, so each of them appears once in the
    // result.
    environment.insert(environment.end(), c.set.begin(), c.set.end());
    const ProgramStreams run = RunKeepingStreamsApart(LUMIVANE_BINARY_DIR "/bin/" + c.program, {}, environment);
    EXPECT_EQ(run.exit_status, 1) << c.line << "\n" << run.error;
    // All of standard error is compared, so an additional line from the GUI toolkit would fail the
    // case as well as a wrong message.
    EXPECT_EQ(run.standard_error, c.program + ": " + c.line + "\n");
    EXPECT_EQ(run.standard_output, "");
  }
}

}  // namespace
