// LumivaneProvider loaded into the test's process with a ManualClock as the process's clock, so
// that the start-up pause, the refresh lock's polls and the pause between passes move only when
// the test moves them: loading waits for the start-up pause, and unloading while a pass talks to
// the server waits for the pass to end. The server is the scripted control peer, whose first
// reply after the login the test holds back.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "build_tree_paths.h"
#include "platform/com/testing/registered_hive.h"
#include "platform/os/clock.h"
#include "platform/os/dynamic_library.h"
#include "provider_config/configuration_manager.h"
#include "tests/support/control_peer/scripted_control_peer.h"
#include "tests/support/file_lines.h"
#include "tests/support/provider_module_home.h"

namespace cim_provider_e2e {
namespace {

const std::string kProviderModule = LUMIVANE_BINARY_DIR "/lib/LumivaneProvider.so";
constexpr int kLogWaitMs = 60'000;

class ModuleLife : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    hive_ = std::make_unique<com::testing::RegisteredHive>();
    hive_->Register(com::testing::RegisteredHive::LibraryPath("LumivaneX.so"));
  }
  static void TearDownTestSuite() { hive_.reset(); }

  // The module loaded on a thread of its own (loading blocks in the start-up pause).
  void LoadInBackground() {
    loader_ = std::thread([this] {
      const uint32_t opened = library_.Open(kProviderModule);
      EXPECT_EQ(opened, 0u) << library_.error_text();
      loaded_ = true;
    });
  }
  size_t WaitForLog(const std::string& text, size_t from = 0) {
    const auto found = test_support::WaitForTextInFile(home_.LogPath(), text, from, kLogWaitMs);
    EXPECT_TRUE(found) << "no line with '" << text << "' in " << home_.LogPath();
    return found ? found->end : from;
  }
  // The provider configuration naming the peer, at log level 3.
  void Configure(const test_support::ScriptedControlPeer& peer) {
    ConfigurationManager::DestroyInstance();
    ConfigurationManager* configuration = ConfigurationManager::GetInstance();
    const std::string path = home_.folder().Path(ConfigurationManager::kConfigFileName);
    configuration->Init(path.c_str());
    configuration->SetLogLevel(3);
    configuration->m_settings.SetHost("peer");
    configuration->m_settings.SetIPAddress(peer.address());
    configuration->m_settings.port = peer.control_port();
    configuration->m_settings.SetLoginName("root");
    configuration->m_settings.SetLoginPassword(peer.password());
    ASSERT_TRUE(configuration->SaveConfigFile());
    ConfigurationManager::DestroyInstance();
  }

  static std::unique_ptr<com::testing::RegisteredHive> hive_;
  test_support::ProviderModuleHome home_;
  os::ManualClock clock_;
  os::ScopedClockOverride override_{clock_};
  os::DynamicLibrary library_;
  std::thread loader_;
  std::atomic<bool> loaded_{false};
};

std::unique_ptr<com::testing::RegisteredHive> ModuleLife::hive_;

TEST_F(ModuleLife, LoadingWaitsForTheStartUpPauseOnTheProcessClock) {
  LoadInBackground();  // the installation's defaults: a pause of 10 s
  clock_.AwaitBlockedWaiters(1);
  clock_.Advance(9'999);
  clock_.AwaitBlockedWaiters(1);
  EXPECT_FALSE(loaded_) << "loaded before the pause was over";
  clock_.Advance(1);
  loader_.join();
  EXPECT_TRUE(loaded_);
  // The first pass waits for the lock that the loading held, polling every 100 ms.
  clock_.AwaitBlockedWaiters(1);
  clock_.Advance(100);
  WaitForLog("Provider: Failed to load data from Lumivane service.");
  library_.Close();  // the pause between passes ends at once
}

TEST_F(ModuleLife, UnloadingDuringAPassWaitsForThePassToEnd) {
  test_support::ScriptedControlPeer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  std::promise<void> held, released;
  std::shared_future<void> release = released.get_future().share();
  std::atomic<bool> armed{false};
  peer.Respond(test_support::ScriptedControlPeer::Match::kPrefix, "",
               [&](const std::string&) {
                 if (armed.exchange(false)) {
                   held.set_value();
                   release.wait();
                 }
                 return storage_service::control::ControlReply::Failure(106, "held back");
               });
  ASSERT_NO_FATAL_FAILURE(Configure(peer));
  ASSERT_TRUE(test_support::SetProviderTimings(0, 30'000));
  LoadInBackground();
  loader_.join();
  // The first pass, whether its thread waited for the loading's lock (polling every 100 ms) or
  // not, then the pause; the second pass is held at its first command after the login.
  clock_.AwaitBlockedWaiters(1);
  clock_.Advance(100);
  WaitForLog("RefreshThread()--after mutex");
  clock_.AwaitBlockedWaiters(1);
  armed = true;
  clock_.Advance(30'000);
  ASSERT_EQ(held.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "the pass reached the server";

  std::atomic<bool> unloaded{false};
  std::thread unloader([&] {
    library_.Close();
    unloaded = true;
  });
  const size_t waiting = WaitForLog("Waiting until refresh thread will be stopped");
  EXPECT_FALSE(unloaded) << "the unload went on while the pass was running";
  released.set_value();
  unloader.join();
  EXPECT_TRUE(unloaded);
  const size_t stopped = WaitForLog("Refresh thread is stopped.", waiting);
  WaitForLog("Resource::~Resource(): Mutex passed sucessfuly.", stopped);
  EXPECT_FALSE(test_support::WaitForTextInFile(home_.LogPath(), "Stopping Refresh thread failed.", 0, 0));
}

}  // namespace
}  // namespace cim_provider_e2e
