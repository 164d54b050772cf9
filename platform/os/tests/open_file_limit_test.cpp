// The room for open files against the process's soft limit, and the limit raised to the hard one.
#include "platform/os/open_file_limit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace {

TEST(OpenFileLimit, TheRoomFollowsTheFilesOpenAndTheRaisedLimit) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  ASSERT_GT(limit.rlim_max, 400u) << "the hard limit leaves no room for the test";
  rlimit low = limit;
  low.rlim_cur = 300;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const size_t room = os::OpenFileRoom(50);
  ASSERT_GT(room, 100u);
  ASSERT_LT(room, 250u);
  std::vector<int> opened;
  for (int i = 0; i < 20; ++i) opened.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(os::OpenFileRoom(50), room - 20);
  // Every descriptor taken: no room, even to count them.
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) opened.push_back(fd);
  EXPECT_EQ(os::OpenFileRoom(0), 0u);
  for (const int fd : opened) close(fd);
  EXPECT_EQ(os::OpenFileRoom(50), room);
  EXPECT_EQ(os::RaiseOpenFileLimit(), static_cast<uint64_t>(limit.rlim_max));
  EXPECT_EQ(os::OpenFileRoom(50), room + (limit.rlim_max - 300));
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
}

}  // namespace
