/*
 * Starts real programs, mostly the service probe, and checks what reaches them and what comes
 * back. Output travels through a Pipe whose write end is handed to the child; the test must close
 * its own copy before reading to the end, and must drain the output before it waits for the exit.
 * Tests that send a signal to a probe with a handler first read up to its ready line, so the
 * signal cannot arrive too early. One test replaces the clock to run a time-out without real
 * delay, and the PATH test changes the environment of the whole test process and puts it back.
 */
#include "platform/os/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "build_tree_paths.h"
#include "platform/os/clock.h"
#include "platform/os/tests/temp_folder.h"

namespace os {
namespace {

const std::string kProbe = LUMIVANE_BINARY_DIR "/tests/platform_os_service_probe";

// A pipe whose ends close with it.
struct Pipe {
  // Close-on-exec keeps the raw pipe ends out of the child, which gets only the one passed as a
  // standard stream. A child that inherited the write end of its own input would never see that
  // input end.
  Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (fds[0] >= 0) close(fds[0]);
    // Marking the end as closed makes a second call harmless. The number may belong to another
    // file by then, and closing it again would hit that one.
    fds[0] = -1;
  }
  void CloseWrite() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  // Everything up to the end, once every writer has closed its end.
  std::string ReadAll() {
    // As long as this process holds a write end, read would wait for more data instead of
    // reporting the end.
    CloseWrite();
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0) text.append(chunk, size_t(got));
    return text;
  }
  int fds[2] = {-1, -1};
};

// What the probe writes up to its ready line.
std::string ReadUntilReady(Pipe& output) {
  output.CloseWrite();
  std::string seen;
  char chunk[256];
  ssize_t got;
  // The word may be split between two reads, so the search covers all text so far. The loop also
  // stops at the end of the output, so a probe that dies early does not hang the test. The process
  // id after "ready" may be cut off.
  while (seen.find("ready") == std::string::npos && (got = read(output.fds[0], chunk, sizeof chunk)) > 0) {
    seen.append(chunk, size_t(got));
  }
  return seen;
}

// Runs `options` to its end with standard output and error collected.
std::string RunToEnd(ProcessOptions options, int* exit_status) {
  Pipe output;
  options.standard_output = options.standard_error = output.fds[1];
  std::unique_ptr<Process> process;
  EXPECT_EQ(Process::Start(options, &process), kErrorSuccess) << options.program;
  // EXPECT does not stop the function, so a failed start returns here, with `exit_status` left as
  // the caller set it.
  if (process == nullptr) return "";
  // Reading comes before waiting, because a program that writes more than the pipe holds would
  // block and never reach its exit.
  const std::string text = output.ReadAll();
  EXPECT_EQ(process->Wait(kInfinite, exit_status), kErrorSuccess);
  return text;
}

TEST(ProcessTest, ArgumentsReachTheProgramAsTheyStand) {
  ProcessOptions options;
  options.program = kProbe;
  // These words would change if a shell ever saw them. "--exit=3" stands last because the probe
  // exits as soon as it meets it, before its identity and ready lines, which leaves output that
  // can be compared exactly.
  options.arguments = {"two words", "q\"uote's", "", "$HOME; rm -rf /", "*", "--exit=3"};
  int status = -1;
  EXPECT_EQ(RunToEnd(options, &status),
            "argument 1: two words\nargument 2: q\"uote's\nargument 3: \nargument 4: $HOME; rm -rf /\n"
            "argument 5: *\nargument 6: --exit=3\n");
  EXPECT_EQ(status, 3);
}

TEST(ProcessTest, ANameWithoutASlashIsLookedUpOnPath) {
  testing::TempFolder folder;
  const std::string script = folder / "lumivane-greeter";
  // The temporary stream closes at the end of this statement. A script still open for writing
  // could not be executed.
  std::ofstream(script) << "#!/bin/sh\necho hello from \"$0\"\n";
  const std::string plain = folder / "not-executable";
  std::ofstream(plain) << "#!/bin/sh\n";
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  // A folder with mode 0755 has its execute bits set, so a search that looks at those bits alone
  // would take it for a program.
  mkdir((folder / "lumivane-folder").c_str(), 0755);
  const char* saved = getenv("PATH");
  // The text is copied because setenv may invalidate the pointer that getenv returned.
  const std::string previous = saved != nullptr ? saved : "";
  // The search has to get past a missing folder and an empty entry before it reaches the right
  // one.
  setenv("PATH", ("/nonexistent::" + folder.path() + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_EQ(FindProgram("lumivane-greeter"), script);
  EXPECT_EQ(FindProgram("not-executable"), "");
  EXPECT_EQ(FindProgram("lumivane-folder"), "") << "a folder is not a program";
  EXPECT_EQ(FindProgram("lumivane-no-such-program"), "");
  // A name with a slash comes back unchanged, without a search and without a check that it exists.
  EXPECT_EQ(FindProgram("./relative/name"), "./relative/name");
  ProcessOptions options;
  options.program = "lumivane-greeter";
  int status = -1;
  EXPECT_EQ(RunToEnd(options, &status), "hello from " + script + "\n");
  EXPECT_EQ(status, 0);
  std::unique_ptr<Process> process;
  options.program = "lumivane-no-such-program";
  EXPECT_EQ(Process::Start(options, &process), kErrorFileNotFound);
  options.program = plain;
  EXPECT_EQ(Process::Start(options, &process), kErrorAccessDenied) << "exec's reason comes back";
  options.program = folder / "missing";
  EXPECT_EQ(Process::Start(options, &process), kErrorFileNotFound);
  EXPECT_EQ(process, nullptr);
  setenv("PATH", previous.c_str(), 1);
}

TEST(ProcessTest, StreamsEnvironmentAndDescriptorsAreTheCallersChoice) {
  Pipe input;
  ProcessOptions options;
  options.program = kProbe;
  options.arguments = {"--copy-input"};
  options.standard_input = input.fds[0];
  // Four bytes fit into the pipe's buffer, so this write finishes although no reader has started
  // yet.
  ASSERT_EQ(write(input.fds[1], "fed\n", 4), 4);
  // The probe copies until its input ends, so with this end open RunToEnd would never return.
  input.CloseWrite();
  int status = -1;
  const std::string copied = RunToEnd(options, &status);
  EXPECT_NE(copied.find("argument 1: --copy-input\n"), std::string::npos) << copied;
  // Only the tail is compared, since the identity and ready lines before it differ from run to
  // run.
  EXPECT_TRUE(copied.ends_with("\nfed\n")) << copied;
  EXPECT_EQ(status, 0);

  options = {};
  options.program = "/usr/bin/env";
  options.environment = std::vector<std::string>{"ONLY=this one", "AND=that"};
  // The given list replaces the inherited environment entirely: env prints the two entries and
  // nothing else.
  EXPECT_EQ(RunToEnd(options, &status), "ONLY=this one\nAND=that\n");

  // A descriptor of the caller without close-on-exec does not reach the program.
  int leaky[2];
  // Plain pipe is used instead of the Pipe type because these descriptors must lack close-on-exec
  // for the check to mean anything.
  ASSERT_EQ(pipe(leaky), 0);
  options = {};
  options.program = "/bin/sh";
  options.arguments = {"-c", "[ -e /dev/fd/" + std::to_string(leaky[1]) + " ] && echo leaked || echo closed"};
  EXPECT_EQ(RunToEnd(options, &status), "closed\n");
  close(leaky[0]);
  close(leaky[1]);
}

TEST(ProcessTest, ExitStatusIsTheCodeOr128PlusTheSignal) {
  struct Case {
    std::vector<std::string> arguments;
    int signal;  // sent once it is ready; 0 for none
    int status;
  } cases[] = {
      {{"--exit=0"}, 0, 0},
      {{"--exit=42"}, 0, 42},
      {{}, SIGTERM, 0},  // the probe handles SIGTERM and ends cleanly
      {{}, SIGKILL, 128 + SIGKILL},
      {{"--ignore-term"}, SIGINT, 128 + SIGINT},
  };
  for (const Case& c : cases) {
    // The pipe stays open for reading until the probe has ended. Without a reader, its last line
    // "stopping" could raise SIGPIPE and change the status under test.
    Pipe output;
    ProcessOptions options;
    options.program = kProbe;
    options.arguments = c.arguments;
    options.standard_output = output.fds[1];
    std::unique_ptr<Process> process;
    ASSERT_EQ(Process::Start(options, &process), kErrorSuccess);
    if (c.signal != 0) {
      // Before its ready line the probe may not have its handler yet, and SIGTERM would then give
      // 128 + 15 = 143 instead of 0.
      ReadUntilReady(output);
      EXPECT_EQ(process->Signal(c.signal), kErrorSuccess);
    }
    int status = -1;
    EXPECT_EQ(process->Wait(kInfinite, &status), kErrorSuccess);
    EXPECT_EQ(status, c.status) << c.signal;
    EXPECT_TRUE(process->HasEnded());
    EXPECT_EQ(process->ExitStatus(), c.status);
    EXPECT_EQ(process->Signal(SIGKILL), kErrorSuccess) << "an ended process takes a signal quietly";
  }
}

TEST(ProcessTest, WaitTimesOutOnTheCurrentClock) {
  ManualClock clock;
  ScopedClockOverride override(clock);
  ProcessOptions options;
  options.program = kProbe;
  Pipe output;
  options.standard_output = output.fds[1];
  std::unique_ptr<Process> process;
  ASSERT_EQ(Process::Start(options, &process), kErrorSuccess);
  ErrorCode waited = kErrorSuccess;
  std::thread waiter([&] { waited = process->Wait(5000); });
  // The clock may move only once the waiter is blocked. Moved earlier, it would shift the starting
  // point from which the 5000 ms are counted.
  clock.AwaitBlockedWaiters(1);
  clock.Advance(4999);
  clock.AwaitBlockedWaiters(1);  // woke, found time left, waits again
  EXPECT_FALSE(process->HasEnded());
  // 4999 + 1 reaches the 5000 ms exactly, so the limit itself already counts as timed out.
  clock.Advance(1);
  waiter.join();
  EXPECT_EQ(waited, kErrorWaitTimeout);
  // A wait that timed out has not ended the process, so there is no status yet.
  EXPECT_EQ(process->ExitStatus(), std::nullopt);
  // The end wakes a wait without any move of the clock.
  std::thread ender([&] { waited = process->Wait(kInfinite); });
  clock.AwaitBlockedWaiters(1);
  process->Signal(SIGKILL);
  ender.join();
  EXPECT_EQ(waited, kErrorSuccess);
  EXPECT_EQ(process->ExitStatus(), 128 + SIGKILL);
}

TEST(ProcessTest, WatchFollowsAProcessByIdAndStartTimeOnly) {
  Pipe output;
  ProcessOptions options;
  options.program = kProbe;
  options.standard_output = output.fds[1];
  std::unique_ptr<Process> child, watched, stranger;
  ASSERT_EQ(Process::Start(options, &child), kErrorSuccess);
  const std::optional<std::uint64_t> started = ProcessStartTime(child->id());
  ASSERT_TRUE(started);
  // One off the real start time stands in for an id that has passed to another process, which must
  // not be followed by mistake.
  EXPECT_EQ(Process::Watch(child->id(), *started + 1, &stranger), kErrorNotFound);
  EXPECT_EQ(stranger, nullptr);
  EXPECT_EQ(Process::Watch(-1, 0, &stranger), kErrorNotFound);
  ASSERT_EQ(Process::Watch(child->id(), *started, &watched), kErrorSuccess);
  EXPECT_EQ(watched->Wait(0), kErrorWaitTimeout);
  watched->Signal(SIGKILL);
  EXPECT_EQ(watched->Wait(kInfinite), kErrorSuccess);
  EXPECT_EQ(watched->ExitStatus(), kExitStatusUnknown) << "only the parent learns the status";
  EXPECT_EQ(child->Wait(kInfinite), kErrorSuccess);
  EXPECT_EQ(child->ExitStatus(), 128 + SIGKILL);
  // The id belongs to no process once the child has ended and been reaped, so no start time is
  // found.
  EXPECT_EQ(ProcessStartTime(child->id()), std::nullopt);
}

// The reaper may reap a process while its start time is being read: the read then fails, which
// must count as gone rather than end the caller.
TEST(ProcessTest, AStartTimeReadWhileTheProcessIsReapedIsNone) {
  ProcessOptions options;
  options.program = kProbe;
  options.arguments = {"--exit=0"};
  options.standard_output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(options.standard_output, 0);
  // Many short-lived children give the narrow overlap a chance to occur. The value read is
  // ignored, as the test is that each call returns at all.
  for (int run = 0; run < 200; ++run) {
    std::unique_ptr<Process> child;
    ASSERT_EQ(Process::Start(options, &child), kErrorSuccess);
    while (!child->HasEnded()) ProcessStartTime(child->id());
  }
  close(options.standard_output);
}

TEST(ProcessTest, RootRunsAProgramAsAnotherUser) {
  // Only root may switch to another user, so the test is skipped for others.
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ProcessUser nobody;
  ASSERT_EQ(LookUpUser("nobody", &nobody), kErrorSuccess);
  ProcessUser same;
  // The part before the backslash is ignored in the lookup, so both spellings give the same uid.
  EXPECT_EQ(LookUpUser("WORKGROUP\\nobody", &same), kErrorSuccess);
  EXPECT_EQ(same.uid, nobody.uid);
  EXPECT_EQ(LookUpUser("lumivane-no-such-user", &same), kErrorInvalidServiceAccount);
  EXPECT_EQ(LookUpUser("", &same), kErrorInvalidServiceAccount);
  ProcessOptions options;
  options.program = kProbe;
  options.user = nobody;
  Pipe output;
  options.standard_output = output.fds[1];
  std::unique_ptr<Process> process;
  ASSERT_EQ(Process::Start(options, &process), kErrorSuccess);
  // The probe writes its identity line before "ready", so that line is complete in `seen`.
  const std::string seen = ReadUntilReady(output);
  process->Signal(SIGTERM);
  process->Wait(kInfinite);
  std::string groups;
  // This builds the list in the probe's own format. The comparison below includes the order of the
  // groups and the line end, so a process with one group too many does not match.
  for (const gid_t group : nobody.groups) groups += (groups.empty() ? "" : ",") + std::to_string(group);
  EXPECT_NE(seen.find("identity uid=" + std::to_string(nobody.uid) + " gid=" + std::to_string(nobody.gid) +
                      " groups=" + groups + "\n"),
            std::string::npos)
      << seen;
}

}  // namespace
}  // namespace os
