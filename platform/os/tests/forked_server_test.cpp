// The forked server of the listener tests keeps a child that died unreaped until it goes, so
// the kill of its end never reaches another process that took the number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/tests/hostile_clients.h"

namespace os::testing {
namespace {

// The state letter and the parent of process `pid` from /proc/PID/stat; "" when there is none.
std::string StateAndParent(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(file, stat) || stat.rfind(')') == std::string::npos) return "";
  std::string state, parent;
  std::istringstream(stat.substr(stat.rfind(')') + 1)) >> state >> parent;
  return state + " " + parent;
}

TEST(ForkedServerTest, AChildThatDiedStaysUnreapedUntilTheServerGoes) {
  ForkedServer server([] { return std::uint16_t{1}; }, [](char byte) -> char {
    if (byte == 'x') ::_exit(3);
    return byte;
  });
  ASSERT_GT(server.pid(), 0);
  EXPECT_TRUE(server.Alive());
  EXPECT_EQ(server.Ask('a'), 'a');
  EXPECT_EQ(server.Ask('x'), 0) << "the child ended";
  // Its socket closes before its end is reported: that report is waited for, left in place.
  siginfo_t ended{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(server.pid()), &ended, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(server.Alive());
  EXPECT_FALSE(server.Alive()) << "asked again";
  EXPECT_EQ(StateAndParent(server.pid()), "Z " + std::to_string(getpid())) << "its number is still its own";
}

}  // namespace
}  // namespace os::testing
