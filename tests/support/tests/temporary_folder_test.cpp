/*
 * Checks both ways a temporary folder goes: with its object, or, when its process was killed,
 * through the sweep that the next folder of the same prefix starts. Forked children act as the
 * owners, because a killed process runs no destructor and its lock ends with it.
 */
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {
namespace {

// A process that makes a folder of `prefix`, writes its path to `ready` and waits for its end
// (it is killed); its pid, the path in `*path`.
pid_t FolderOwner(const std::string& prefix, std::string* path) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    TemporaryFolder folder(prefix);
    std::ofstream(folder.Path("image")) << std::string(4096, 'x');
    // The path is sent only after the image is written, so a caller that has the path can expect
    // the file too.
    const std::string line = folder.path() + "\n";
    if (write(ready[1], line.data(), line.size()) < 0) _exit(1);
    for (;;) pause();
  }
  // Without this close the parent would hold a write end itself, and the read loop would never see
  // the end of the pipe if the child died early.
  close(ready[1]);
  char byte;
  while (read(ready[0], &byte, 1) == 1 && byte != '\n') *path += byte;
  close(ready[0]);
  return pid;
}

TEST(TemporaryFolderTest, AFolderWhoseOwnerWasKilledGoesWhenTheNextOfItsPrefixIsMade) {
  const std::string prefix = "folder-sweep-" + std::to_string(getpid());
  std::string killed_path, living_path;
  // Both children are forked before this process makes a folder, as a forked child shares the
  // flock locks its parent already holds.
  const pid_t killed = FolderOwner(prefix, &killed_path);
  const pid_t living = FolderOwner(prefix, &living_path);
  ASSERT_GT(killed, 0);
  ASSERT_GT(living, 0);
  ASSERT_TRUE(std::filesystem::exists(killed_path + "/image")) << killed_path;
  ASSERT_TRUE(std::filesystem::exists(living_path + "/image")) << living_path;
  kill(killed, SIGKILL);
  // Once the child is reaped its descriptors are closed, so its lock is free for the sweep below.
  ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
  EXPECT_TRUE(std::filesystem::exists(killed_path)) << "nothing removes it before a new folder is made";

  {
    TemporaryFolder other("folder-sweep-other-" + std::to_string(getpid()));
    EXPECT_TRUE(std::filesystem::exists(killed_path)) << "only folders of the new one's prefix are swept";
  }
  TemporaryFolder next(prefix);
  ASSERT_FALSE(next.path().empty());
  EXPECT_FALSE(std::filesystem::exists(killed_path));
  EXPECT_FALSE(std::filesystem::exists(killed_path + ".owner"));
  EXPECT_TRUE(std::filesystem::exists(living_path + "/image")) << "its owner still runs";

  kill(living, SIGKILL);
  ASSERT_EQ(waitpid(living, nullptr, 0), living);
  { TemporaryFolder last(prefix); }
  EXPECT_FALSE(std::filesystem::exists(living_path));
  // Making `last` swept this prefix too, but flock conflicts between separate opens of a file even
  // within one process, so the lock of `next` held.
  EXPECT_TRUE(std::filesystem::exists(next.path())) << "a folder of this process is its own";
}

TEST(TemporaryFolderTest, TheFolderAndItsOwnerFileGoWithTheObject) {
  std::string path;
  {
    TemporaryFolder folder("folder-own-" + std::to_string(getpid()));
    path = folder.path();
    ASSERT_FALSE(path.empty());
    std::filesystem::create_directories(folder.Path("a/b"));
    EXPECT_TRUE(std::filesystem::exists(path + ".owner"));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".owner"));
}

}  // namespace
}  // namespace test_support
