// scripts/child_processes.sh: a script's children are signalled only while their number still
// names them. Each case runs a bash script that sources the helper and prints what it saw.
#include <gtest/gtest.h>

#include <string>

#include "build_tree_paths.h"
#include "tests/support/child_process.h"

namespace {

const std::string kHelper = LUMIVANE_SOURCE_DIR "/scripts/child_processes.sh";

TEST(ChildProcessesScriptTest, SignalsAChildOnlyWhileItsNumberStillNamesIt) {
  const struct {
    const char* what;
    const char* script;
    const char* output;
  } cases[] = {
      {"a recorded child that runs is stopped",
       "sleep 100 & p=$!; remember_child $p; stop_child $p; echo stopped",
       "stopped\n"},
      {"a recorded child that was killed is stopped with its status",
       "sleep 100 & p=$!; remember_child $p; signal_child KILL $p; wait $p 2>/dev/null; echo status=$?",
       "status=137\n"},
      // The number of an ended child that the kernel gave to another process: the record's
      // start time is not the living process's.
      {"a living process of another start time than the record's is left alone",
       "sleep 100 & p=$!; remember_child $p; real=${child_process_starts[$p]};"
       " child_process_starts[$p]=$((real - 1)); signal_child TERM $p; echo signalled=$?;"
       " kill -0 $p && echo alive; child_process_starts[$p]=$real; stop_child $p",
       "signalled=1\nalive\n"},
      {"a child never recorded is left alone",
       "sleep 100 & p=$!; signal_child TERM $p; echo signalled=$?; kill -0 $p && echo alive;"
       " remember_child $p; stop_child $p",
       "signalled=1\nalive\n"},
      {"a child that ended and was reaped is not signalled",
       "sleep 100 & p=$!; remember_child $p; signal_child KILL $p; wait $p 2>/dev/null; signal_child TERM $p;"
       " echo signalled=$?",
       "signalled=1\n"},
      {"a process that is no child of the script is not recorded",
       "remember_child $PPID; echo recorded=$?; signal_child TERM $PPID; echo signalled=$?",
       "recorded=1\nsignalled=1\n"},
  };
  for (const auto& c : cases) {
    const test_support::ChildProcess::RunResult result = test_support::ChildProcess::Run(
        "bash", {"-c", "set -u; source \"$0\"; " + std::string(c.script), kHelper});
    EXPECT_EQ(result.exit_status, 0) << c.what << ": " << result.output << result.error;
    EXPECT_EQ(result.output, c.output) << c.what;
  }
}

}  // namespace
