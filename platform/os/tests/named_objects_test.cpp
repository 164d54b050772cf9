// Named shared memory and events, within a process and across a forked one.
#include "platform/os/named_objects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/os/clock.h"

namespace {

// The fixture points the library at a folder named after the process id, so two test processes
// running at once cannot meet in each other's names. Tests in one process share that folder path,
// and its removal after each test lets a name such as "Global\Block" be used again. A forked child
// inherits the variable and so finds the same objects.
class NamedObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("lumivane-named-" + std::to_string(getpid()));
    setenv(os::kRuntimeFolderVariable, folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv(os::kRuntimeFolderVariable);
    // This also takes away objects a test left behind, such as "Global\Both". A folder that never
    // came into being is no error here.
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(NamedObjectsTest, ABlockIsSharedByNameWithItsOwnerAndMode0600) {
  umask(0);  // the mode must not depend on the creator's mask
  os::SharedMemory made, opened;
  ASSERT_EQ(os::SharedMemory::Create("Global\\Block", 32, &made), os::kErrorSuccess);
  EXPECT_EQ(made.owner().user, getuid());
  EXPECT_EQ(made.owner().mode, 0600u);
  ASSERT_EQ(os::SharedMemory::Open("Global\\Block", &opened), os::kErrorSuccess);
  // Open is given no size, so the 32 has to come from the object itself.
  EXPECT_EQ(opened.size(), 32u);
  EXPECT_EQ(opened.owner().mode, 0600u);
  std::memcpy(made.data(), "word", 4);
  EXPECT_EQ(std::memcmp(opened.data(), "word", 4), 0);
  EXPECT_EQ(os::SharedMemory::Create("Global\\Block", 32, &made), os::kErrorAlreadyExists);
  // The name goes while `made` and `opened` are both still in scope, and from then on a new Open
  // finds nothing.
  EXPECT_EQ(os::SharedMemory::Remove("Global\\Block"), os::kErrorSuccess);
  EXPECT_EQ(os::SharedMemory::Open("Global\\Block", &opened), os::kErrorFileNotFound);
  umask(022);
}

TEST_F(NamedObjectsTest, RefusesMissingObjectsAndMalformedNames) {
  os::SharedMemory memory;
  os::NamedEvent event;
  EXPECT_EQ(os::SharedMemory::Open("Global\\Nothing", &memory), os::kErrorFileNotFound);
  EXPECT_EQ(os::NamedEvent::Open("Global\\Nothing", &event), os::kErrorFileNotFound);
  // A mapping and an event of one name are different objects.
  ASSERT_EQ(os::SharedMemory::Create("Global\\Both", 8, &memory), os::kErrorSuccess);
  EXPECT_EQ(os::NamedEvent::Open("Global\\Both", &event), os::kErrorFileNotFound);
  // Names turn into paths below the runtime folder, so an empty last part, a dot name, a slash or
  // a second backslash must be refused before any path is built from it.
  for (const char* name : {"", "Global\\", "Global\\..", "Global\\.", "Global\\a/b", "Local\\a\\b", "../x"}) {
    EXPECT_EQ(os::SharedMemory::Create(name, 8, &memory), os::kErrorInvalidName) << name;
    EXPECT_EQ(os::NamedEvent::Open(name, &event), os::kErrorInvalidName) << name;
  }
  EXPECT_EQ(os::SharedMemory::Create("Global\\Empty", 0, &memory), os::kErrorInvalidParameter);
}

TEST_F(NamedObjectsTest, RefusesToCreateInAFolderOthersMayWriteInto) {
  std::filesystem::create_directories(folder_ / "Global");
  std::filesystem::permissions(folder_ / "Global", std::filesystem::perms::all);
  os::SharedMemory memory;
  EXPECT_EQ(os::SharedMemory::Create("Global\\Block", 32, &memory), os::kErrorAccessDenied);
  std::filesystem::permissions(folder_ / "Global", std::filesystem::perms::owner_all);
  // The same call now succeeds, which shows that the folder's mode was the cause. It also shows
  // that the refused attempt left no block, or this would report that it already exists.
  EXPECT_EQ(os::SharedMemory::Create("Global\\Block", 32, &memory), os::kErrorSuccess);
}

TEST_F(NamedObjectsTest, AnEventSetInAnotherProcessWakesTheWaiter) {
  os::NamedEvent progress;
  ASSERT_EQ(os::NamedEvent::Create("Global\\Progress", false, false, &progress), os::kErrorSuccess);
  EXPECT_EQ(progress.owner().mode, 0600u);
  EXPECT_FALSE(progress.Wait(0));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    os::NamedEvent theirs;
    // The child opens the event by name instead of using the inherited `progress`, as an unrelated
    // process would. It leaves through _exit so that it neither returns into the test runner nor
    // flushes stdio buffers copied from the parent.
    if (os::NamedEvent::Open("Global\\Progress", &theirs) != os::kErrorSuccess) _exit(1);
    theirs.Set();
    _exit(0);
  }
  EXPECT_TRUE(progress.Wait(os::kInfinite));
  // Auto-reset: the wait took the event.
  EXPECT_FALSE(progress.Wait(0));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(NamedObjectsTest, AManualResetEventStaysSetUntilReset) {
  os::NamedEvent event, other;
  ASSERT_EQ(os::NamedEvent::Create("Local\\Manual", true, true, &event), os::kErrorSuccess);
  // A name without a prefix means the Local one, so "Manual" reaches the event created as
  // "Local\Manual".
  ASSERT_EQ(os::NamedEvent::Open("Manual", &other), os::kErrorSuccess);
  EXPECT_TRUE(other.Wait(0));
  EXPECT_TRUE(other.Wait(0));
  // The reset goes through one handle and is observed through the other, so the state belongs to
  // the shared event.
  other.Reset();
  EXPECT_FALSE(event.Wait(1));
}

}  // namespace
