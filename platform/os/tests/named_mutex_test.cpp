// Named mutexes: existence while a handle is open, ownership, the two namespaces' folders and
// modes, and a holder that dies without closing.
#include "platform/os/named_mutex.h"
#include "platform/os/desktop_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("lumivane-mutex-" + std::to_string(getpid()));
    setenv(os::kRuntimeFolderVariable, (folder_ / "local").c_str(), 1);
    setenv(os::kGlobalRuntimeFolderVariable, (folder_ / "global").c_str(), 1);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    unsetenv(os::kRuntimeFolderVariable);
    unsetenv(os::kGlobalRuntimeFolderVariable);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(NamedMutexTest, TheFirstCreatorOwnsItAndLaterOnesFindItExisting) {
  os::NamedMutex first, second, third;
  bool existed = true;
  ASSERT_EQ(os::NamedMutex::Create("Local\\{one}", true, &first, &existed), os::kErrorSuccess);
  EXPECT_FALSE(existed);
  EXPECT_TRUE(first.owned());
  ASSERT_EQ(os::NamedMutex::Create("Local\\{one}", true, &second, &existed), os::kErrorSuccess);
  EXPECT_TRUE(existed);
  EXPECT_FALSE(second.owned());
  // It lasts while any handle is open, not only the creator's.
  first.Close();
  ASSERT_EQ(os::NamedMutex::Create("Local\\{one}", false, &third, &existed), os::kErrorSuccess);
  EXPECT_TRUE(existed);
  second.Close();
  third.Close();
  ASSERT_EQ(os::NamedMutex::Create("Local\\{one}", false, &third, &existed), os::kErrorSuccess);
  EXPECT_FALSE(existed);
  EXPECT_FALSE(third.owned());
}

TEST_F(NamedMutexTest, LocalIsTheUsersOwnAndGlobalIsOpenToEveryUser) {
  umask(077);  // the modes must not depend on the creator's mask
  os::NamedMutex local, global;
  bool existed = false;
  ASSERT_EQ(os::NamedMutex::Create("Local\\{two}", true, &local, &existed), os::kErrorSuccess);
  ASSERT_EQ(os::NamedMutex::Create("Global\\{two}", false, &global, &existed), os::kErrorSuccess);
  umask(022);
  EXPECT_FALSE(existed);
  EXPECT_EQ(local.owner().mode, 0600u);
  EXPECT_EQ(global.owner().mode, 0666u);
  EXPECT_EQ(global.owner().user, geteuid());
  struct stat facts {};
  ASSERT_EQ(stat((folder_ / "global").c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 01777u);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "global" / "{two}.mutex"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "local" / "Local" / os::DesktopSessionKey() / "{two}.mutex"));
}

// A "Local\" mutex is the user's on one display: another spelling of the same display meets it,
// another display (or none) has a mutex of its own, and an odd display name stays one folder
// below the Local folder.
TEST_F(NamedMutexTest, LocalIsOneForEachDisplay) {
  const char* old_display = std::getenv("DISPLAY");
  const std::string kept = old_display != nullptr ? old_display : "";
  setenv("DISPLAY", ":3", 1);
  os::NamedMutex first;
  bool existed = true;
  ASSERT_EQ(os::NamedMutex::Create("Local\\{five}", true, &first, &existed), os::kErrorSuccess);
  ASSERT_FALSE(existed);
  const std::string longName(300, 'x');
  const struct {
    const char* display;
    bool same;
  } cases[] = {
      {":3", true}, {":3.0", true}, {"unix:3.1", true}, {":4", false}, {"remote:3", false}, {"", false},
      {"../..:3", false}, {"name with blanks/and\\slashes:3", false}, {longName.c_str(), false},
  };
  for (const auto& c : cases) {
    setenv("DISPLAY", c.display, 1);
    os::NamedMutex other;
    ASSERT_EQ(os::NamedMutex::Create("Local\\{five}", true, &other, &existed), os::kErrorSuccess) << c.display;
    EXPECT_EQ(existed, c.same) << c.display;
    EXPECT_EQ(other.owned(), !c.same) << c.display;
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "local" / "Local")) {
    EXPECT_TRUE(entry.is_directory()) << entry.path();
    EXPECT_LE(entry.path().filename().string().size(), 24u) << entry.path();
  }
  if (kept.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", kept.c_str(), 1);
  }
}

TEST_F(NamedMutexTest, UnsafeFoldersAndMalformedNamesAreRefused) {
  os::NamedMutex mutex;
  bool existed = false;
  for (const char* name : {"Local\\", "Global\\..", "Local\\a/b", "a\\b"}) {
    EXPECT_EQ(os::NamedMutex::Create(name, true, &mutex, &existed), os::kErrorInvalidName) << name;
  }
  // A machine-wide folder that others may write into without the sticky bit could have the
  // mutex swapped under its users.
  std::filesystem::create_directories(folder_ / "global");
  chmod((folder_ / "global").c_str(), 0777);
  EXPECT_EQ(os::NamedMutex::Create("Global\\{three}", false, &mutex, &existed), os::kErrorAccessDenied);
  std::filesystem::create_directories(folder_ / "local");
  chmod((folder_ / "local").c_str(), 0777);
  EXPECT_EQ(os::NamedMutex::Create("Local\\{three}", false, &mutex, &existed), os::kErrorAccessDenied);
}

TEST_F(NamedMutexTest, AHolderThatDiesFreesIt) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    os::NamedMutex held;
    bool existed = false;
    const bool made = os::NamedMutex::Create("Local\\{four}", true, &held, &existed) == os::kErrorSuccess;
    const char answer = made && held.owned() ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  os::NamedMutex mutex;
  bool existed = false;
  ASSERT_EQ(os::NamedMutex::Create("Local\\{four}", true, &mutex, &existed), os::kErrorSuccess);
  EXPECT_TRUE(existed);
  EXPECT_FALSE(mutex.owned());
  EXPECT_FALSE(mutex.TryTakeOwnership()) << "the holder still owns it";
  // A second opener that waits for the holder takes the ownership once the holder is gone.
  os::NamedMutex waiting;
  ASSERT_EQ(os::NamedMutex::Create("Local\\{four}", true, &waiting, &existed), os::kErrorSuccess);
  EXPECT_TRUE(existed);
  mutex.Close();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(waiting.TryTakeOwnership());
  EXPECT_TRUE(waiting.owned());
  EXPECT_FALSE(os::NamedMutex().TryTakeOwnership()) << "a handle that is not open";
  waiting.Close();
  ASSERT_EQ(os::NamedMutex::Create("Local\\{four}", true, &mutex, &existed), os::kErrorSuccess);
  EXPECT_FALSE(existed);
  EXPECT_TRUE(mutex.owned());
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
