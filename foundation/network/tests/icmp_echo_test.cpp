#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/logging/testing/recording_log_sink.h"
#include "foundation/network/icmp_echo.h"

namespace {

// The lines go to the process's log sink, which the console's log manager installs in the
// console; here a recording sink stands in for it.
class IcmpEcho : public ::testing::Test {
 protected:
  std::string LogText() const { return log_.All(); }
  InstalledRecordingLogSink log_;
};

TEST_F(IcmpEcho, AHostNameIsRefusedWithTheUsageLine) {
  EXPECT_EQ(PingHost("localhost"), PingOutcome::kUnknown);
  EXPECT_FALSE(IsComputerPing("255.255.255.255"));
  const std::string log = LogText();
  EXPECT_NE(log.find(">>IsComputerPing failed! usage localhost IP address"), std::string::npos) << log;
}

// Here the system may forbid ICMP sockets; then the answer is "unknown" and the log says why.
TEST_F(IcmpEcho, LoopbackRepliesOrIsReportedUnknownWithAReason) {
  const PingOutcome outcome = PingHost("127.0.0.1");
  const std::string log = LogText();
  if (outcome == PingOutcome::kReplied) {
    EXPECT_EQ(log.find("IsComputerPing"), std::string::npos) << log;
  } else {
    EXPECT_EQ(outcome, PingOutcome::kUnknown);
    EXPECT_NE(log.find(">>IsComputerPing failed! Unable to open handle."), std::string::npos) << log;
    EXPECT_NE(log.find("whether 127.0.0.1 answers is unknown"), std::string::npos) << log;
  }
}

// The echo itself, in a network namespace of this test's own (root only) in which the group of
// the test may open ICMP datagram sockets; no traffic leaves the namespace's loopback.
TEST(IcmpEchoNamespace, RealEchoRepliesOnLoopback) {
  if (geteuid() != 0 || std::system("unshare --net true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "network namespaces need root";
  }
  const std::string command =
      "unshare --net sh -c 'echo \"0 2147483647\" > /proc/sys/net/ipv4/ping_group_range"
      " && ip link set lo up && exec \"" PING_PROBE_PATH "\" 127.0.0.1 127.3.2.1' 2>&1";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr) << command;
  std::string output;
  char chunk[512];
  while (std::fgets(chunk, sizeof(chunk), child) != nullptr) output += chunk;
  EXPECT_EQ(pclose(child), 0) << output;
  EXPECT_EQ(output, "127.0.0.1 replied\n127.3.2.1 replied\n");
}

}  // namespace
