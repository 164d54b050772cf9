#include "platform/ui/window/remote_window.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/desktop_session.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace ui {
namespace {

constexpr char kMainFrameClass[] = "CLVMainFrameClassName";
constexpr int kShowConsole = 32791;

// Each test has a runtime folder of its own, so parallel tests never find each other's windows.
class RemoteWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    char pattern[] = "/tmp/remote-window-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    runtime_ = pattern;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) old_runtime_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ASSERT_TRUE(main_.Create(nullptr, 0, kMainFrameClass, "Lumivane Management Console", Rect::FromSize(0, 0, 300, 200), 0));
    main_.OnMessage(msg::kCommand, [this](uintptr_t wparam, intptr_t lparam) -> intptr_t {
      commands_.push_back({LowPart(wparam), HighPart(wparam)});
      EXPECT_EQ(lparam, 0) << "no control sent it";
      return 0;
    });
    main_.OnMessage(msg::kCopyData, [this](uintptr_t sender, intptr_t lparam) -> intptr_t {
      const auto* data = reinterpret_cast<const CopyData*>(lparam);
      EXPECT_EQ(sender, 0u);
      copied_.push_back({data->kind, std::string(static_cast<const char*>(data->data), data->size)});
      return 77;
    });
  }
  void TearDown() override {
    main_.Destroy();
    if (old_runtime_.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", old_runtime_.c_str(), 1);
    }
    std::filesystem::remove_all(runtime_);
  }

  // Runs `other` in a second process while this one serves its windows; returns what it wrote.
  std::string InAnotherProcess(const std::function<std::string()>& other) {
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_ends[0]);
      const std::string result = other();
      (void)!write(pipe_ends[1], result.data(), result.size());
      _exit(0);
    }
    close(pipe_ends[1]);
    testing::DoneFlag ended;
    std::thread reaper([&] {
      int status = 0;
      waitpid(child, &status, 0);
      ended.Set();
    });
    EXPECT_TRUE(testing::PumpUntil(ended));
    reaper.join();
    std::string result;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(got));
    close(pipe_ends[0]);
    return result;
  }

  std::string runtime_;
  std::string old_runtime_;
  Window main_;
  std::vector<std::pair<int, int>> commands_;
  std::vector<std::pair<uintptr_t, std::string>> copied_;
};

TEST_F(RemoteWindowTest, ASecondProcessFindsTheMainWindowByClassPostsItACommandAndSendsItData) {
  PublishedWindow published(main_);
  ASSERT_TRUE(published.published()) << published.error();
  const std::string seen = InAnotherProcess([] {
    std::string log;
    const auto window = RemoteWindow::Find(kMainFrameClass);
    if (!window) return std::string("not found");
    log += window->text() + ";";
    log += window->PostCommand(kShowConsole) ? "posted;" : "not posted;";
    const std::string records = "two servers";
    const auto result = window->SendCopyData(0, {reinterpret_cast<const uint8_t*>(records.data()), records.size()});
    log += result ? std::to_string(*result) + ";" : "no answer;";
    log += window->BringToForeground() ? "front;" : "not front;";
    log += RemoteWindow::Find(kMainFrameClass, "another text") ? "wrong text found;" : "";
    log += RemoteWindow::Find("CLVTrayWrapper") ? "wrong class found;" : "";
    return log;
  });
  EXPECT_EQ(seen, "Lumivane Management Console;posted;77;front;");
  testing::PumpUntil([&] { return !commands_.empty(); });
  EXPECT_EQ(commands_, (std::vector<std::pair<int, int>>{{kShowConsole, 0}}));
  EXPECT_EQ(copied_, (std::vector<std::pair<uintptr_t, std::string>>{{0, "two servers"}}));
}

TEST_F(RemoteWindowTest, AWithdrawnOrDeadWindowIsNotFoundAndItsLeftOverEntryIsRemoved) {
  std::string folder;
  {
    PublishedWindow published(main_);
    ASSERT_TRUE(published.published()) << published.error();
    folder = RemoteWindowFolder(nullptr);
    EXPECT_EQ(InAnotherProcess([] { return RemoteWindow::Find(kMainFrameClass) ? "found" : "not found"; }), "found");
    EXPECT_FALSE(RemoteWindow::Find(kMainFrameClass).has_value()) << "this process's own windows are not its to find";
  }
  EXPECT_EQ(InAnotherProcess([] { return RemoteWindow::Find(kMainFrameClass) ? "found" : "not found"; }), "not found")
      << "withdrawn with its publisher";
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  // What a process that died leaves behind: a socket file nobody listens on, under the class's
  // name. It is not found and is cleaned up; a live publisher of the class is found after it.
  std::string key;
  {
    PublishedWindow published(main_);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) key = entry.path().filename().string();
  }
  const std::string stale = folder + "/" + key.substr(0, key.find('-')) + "-1-1";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
  ASSERT_TRUE(std::filesystem::exists(stale));
  EXPECT_EQ(InAnotherProcess([] { return RemoteWindow::Find(kMainFrameClass) ? "found" : "not found"; }), "not found");
  EXPECT_FALSE(std::filesystem::exists(stale)) << "the dead entry is cleaned up";
  PublishedWindow published(main_);
  ASSERT_TRUE(published.published());
  EXPECT_EQ(InAnotherProcess([] { return RemoteWindow::Find(kMainFrameClass) ? "found" : "not found"; }), "found");
}

TEST_F(RemoteWindowTest, MalformedAndOversizedRequestsAreDroppedWithoutReachingTheWindow) {
  PublishedWindow published(main_);
  ASSERT_TRUE(published.published()) << published.error();
  const std::string seen = InAnotherProcess([] {
    std::string log;
    const auto window = RemoteWindow::Find(kMainFrameClass);
    if (!window) return std::string("not found");
    std::string folder = RemoteWindowFolder(nullptr);
    std::string path;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) path = entry.path().string();
    auto raw = [&](const std::string& bytes) {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::string("no connect");
      (void)!write(fd, bytes.data(), bytes.size());
      char reply[64];
      const ssize_t got = read(fd, reply, sizeof reply);  // the server closes without an answer
      close(fd);
      return got <= 0 ? std::string("dropped") : std::string("answered");
    };
    std::string garbage(28, 'x');
    log += raw(garbage) + ";";
    std::string huge = std::string("LVW1") + std::string(20, '\0') + std::string("\xff\xff\xff\x7f", 4);
    huge[4] = 3;  // copy data of 2 GiB
    log += raw(huge) + ";";
    std::string unknown = std::string("LVW1") + std::string(24, '\0');
    unknown[4] = 9;
    log += raw(unknown) + ";";
    // A sender that stalls half-way holds up nobody else.
    const int stalled = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool stalled_connected = connect(stalled, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    (void)!write(stalled, "LVW1\x02\0\0", 7);
    log += stalled_connected && window->BringToForeground() ? "not held up;" : "held up;";
    close(stalled);
    const std::vector<uint8_t> too_much(kMaxRemoteCopyData + 1, 0);
    log += window->SendCopyData(0, too_much) ? "sent;" : "refused;";
    log += window->PostCommand(kShowConsole) ? "still answers" : "broken";
    return log;
  });
  EXPECT_EQ(seen, "dropped;dropped;dropped;not held up;refused;still answers");
  testing::PumpUntil([&] { return !commands_.empty(); });
  EXPECT_EQ(commands_, (std::vector<std::pair<int, int>>{{kShowConsole, 0}}));
  EXPECT_TRUE(copied_.empty());
}

TEST_F(RemoteWindowTest, ASocketOfMode0600AnswersNoProcessOfAnotherUser) {
  const PublishedWindow published(main_);
  ASSERT_TRUE(published.published()) << published.error();
  const std::string folder = RemoteWindowFolder(nullptr);
  ASSERT_EQ(folder.rfind(runtime_ + "/lumivane-windows/", 0), 0u) << folder;
  std::string socket_path;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) socket_path = entry.path();
  struct stat facts {};
  ASSERT_EQ(stat(socket_path.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0600u);
  if (geteuid() != 0) GTEST_SKIP() << "another user's process needs root to make";
  // Even with the folder and the socket opened to everyone by mistake, the peer check holds.
  chmod(runtime_.c_str(), 0755);
  chmod((runtime_ + "/lumivane-windows").c_str(), 0755);
  chmod(folder.c_str(), 0755);
  chmod(socket_path.c_str(), 0777);
  // The child of a process with threads may call only what is safe after fork: raw system
  // calls, the address prepared here, and its exit code as the answer.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  enum : int { kUnanswered = 0, kAnswered = 1, kNoUidChange = 2, kNoConnect = 3 };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(kNoUidChange);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) _exit(kNoConnect);
    // A well-formed request to describe the window: magic "LVW1", kind 1, nothing else.
    const unsigned char request[28] = {0x4C, 0x56, 0x57, 0x31, 1};
    // The server may have closed the connection already (as it should): no SIGPIPE for that.
    (void)!send(fd, request, sizeof request, MSG_NOSIGNAL);
    char reply[64];
    _exit(read(fd, reply, sizeof reply) > 0 ? kAnswered : kUnanswered);
  }
  int status = -1;
  testing::DoneFlag ended;
  std::thread reaper([&] {
    waitpid(child, &status, 0);
    ended.Set();
  });
  EXPECT_TRUE(testing::PumpUntil(ended));
  reaper.join();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  // A sandbox may map no other user, or keep other users out of the temporary folder: then the
  // peer check is never reached and this test proves nothing.
  if (WEXITSTATUS(status) == kNoUidChange) GTEST_SKIP() << "this machine cannot make a process of another user";
  if (WEXITSTATUS(status) == kNoConnect) GTEST_SKIP() << "another user cannot reach " << socket_path << " here";
  EXPECT_EQ(WEXITSTATUS(status), kUnanswered) << "another user's process got an answer";
}

TEST_F(RemoteWindowTest, AFolderThatOthersMayEnterIsRefused) {
  const std::string folder = runtime_ + "/lumivane-windows";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  PublishedWindow published(main_);
  EXPECT_FALSE(published.published());
  EXPECT_EQ(published.error(), "the window folder " + folder + " is not the user's own (owner " +
                                   std::to_string(getuid()) + ", mode 0777)");
  EXPECT_FALSE(RemoteWindow::Find(kMainFrameClass).has_value());
  // Without a runtime folder the fallback under /tmp is the user's own.
  unsetenv("XDG_RUNTIME_DIR");
  std::string error;
  EXPECT_EQ(RemoteWindowFolder(&error), "/tmp/lumivane-windows-" + std::to_string(getuid()) + "/" + os::DesktopSessionKey())
      << error;
}

// A window is found from its own display only, whatever spelling of that display the finder's
// DISPLAY uses; another display of the same user, or an odd display name, finds nothing.
TEST_F(RemoteWindowTest, AWindowIsFoundFromItsOwnDisplayOnly) {
  const char* old_display = std::getenv("DISPLAY");
  const std::string kept = old_display != nullptr ? old_display : "";
  setenv("DISPLAY", ":7", 1);
  PublishedWindow published(main_);
  ASSERT_TRUE(published.published()) << published.error();
  const struct {
    const char* display;
    bool found;
  } cases[] = {
      {":7", true}, {":7.0", true}, {"unix:7", true}, {":8", false}, {"localhost:7", false},
      {"../../:7", false}, {"a b/c\\d:7", false}, {"", false},
  };
  for (const auto& c : cases) {
    const std::string seen = InAnotherProcess([&] {
      setenv("DISPLAY", c.display, 1);
      return std::string(RemoteWindow::Find(kMainFrameClass) ? "found" : "not found");
    });
    EXPECT_EQ(seen, c.found ? "found" : "not found") << "DISPLAY=" << c.display;
  }
  // Every odd name stays one folder inside the user's own.
  for (const auto& c : cases) {
    setenv("DISPLAY", c.display, 1);
    const std::string folder = RemoteWindowFolder(nullptr);
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), runtime_ + "/lumivane-windows") << c.display;
  }
  if (kept.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", kept.c_str(), 1);
  }
}

}  // namespace
}  // namespace ui
