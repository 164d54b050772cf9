// LumivaneProvider in lumivane-cim-server on 127.0.0.1 as an installation runs it: LumivaneX
// registered in a registry hive of the test's own (which the server's process sees), the
// installation's start-up pause and refresh period short, the server's home with its namespace
// table and a user, and, when a test asks, the storage service as a child process whose control
// password the provider configuration carries. Tests wait for the log lines of finished passes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/testing/registered_hive.h"
#include "tests/support/child_process.h"
#include "tests/support/provider_config/provider_configuration.h"
#include "tests/support/temporary_folder.h"

namespace test_support {
class ControlLineSession;
}

namespace cim_provider_e2e {

using test_support::ChildProcess;
using RunResult = ChildProcess::RunResult;

class ProviderFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kRefreshPeriodMs = 200;
  static constexpr int kWaitMs = 60'000;

  // LumivaneX is registered once for all tests of a suite (the registration takes seconds).
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The storage service on 127.0.0.1 with ephemeral ports; its control and iSCSI ports and its
  // control password.
  void StartStorageService();
  // The same with the folder C:\images in place, and `control` logged in to it.
  void StartStorageServiceAndLogIn(test_support::ControlLineSession* control);
  // An image file C:\images\NAME.img of 1 MiB on the service and a device NAME on it (on
  // `target` when given) with the options `pairs`.
  static void AddDevice(test_support::ControlLineSession& control, const std::string& name, const std::string& target,
                        const std::string& pairs);
  // SMIS-config.xml in the server's home, naming the service under `host`; with a
  // `pool_folder` (a Windows path of the service), one pool "gold" of image files there and the
  // `more_pools`.
  void WriteConfiguration(const std::string& host, int log_level, bool basic_connection,
                          const std::string& pool_folder = "",
                          const std::vector<test_support::ProviderPool>& more_pools = {});
  // The server with the module; fails the test when it does not say it is ready.
  void StartCimServer();

  // The provider's log file under the home's logs folder (the one there is).
  std::string LogPath() const;
  // Waits for the next line holding `text` after byte `from` of the log; the offset past it.
  size_t WaitForLog(const std::string& text, size_t from);
  // Waits for the end of the next refresh pass that starts after byte `from`.
  size_t WaitForPass(size_t from) { return WaitForLog("RefreshThread()--after mutex", WaitForLog("--in mutex", from)); }

  std::string Url(const std::string& name_space) const;
  // wbemcli `options` on `object` (a path below the namespace, or empty) and `after`.
  RunResult Wbemcli(const std::vector<std::string>& options, const std::string& name_space,
                    const std::string& object, const std::vector<std::string>& after = {}) const;

  static std::unique_ptr<com::testing::RegisteredHive> hive_;
  test_support::TemporaryFolder home_{"lumivane-cim-provider"};
  test_support::TemporaryFolder data_{"lumivane-cim-service"};
  ChildProcess service_;
  std::unique_ptr<ChildProcess> server_;
  int http_port_ = 0;
  uint16_t control_port_ = 0;
  uint16_t iscsi_port_ = 0;
  std::string control_password_;
};

// The lines of `text` that hold `part`.
std::vector<std::string> LinesHolding(const std::string& text, const std::string& part);

}  // namespace cim_provider_e2e
