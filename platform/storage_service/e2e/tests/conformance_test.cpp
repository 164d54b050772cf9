// libiscsi's conformance suite against an image-file LUN of the real daemon: every suite that
// applies to a plain disk and to the iSCSI protocol (the list the engine's own conformance test
// runs) must pass whole, and the provisioning suites without the skips of a fully provisioned
// disk.
#include <string>

#include <gtest/gtest.h>

#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "platform/storage_service/iscsi/conformance/suite_runner.h"

namespace storage_service::e2e {
namespace {

namespace conformance = storage_service::iscsi::conformance;

class DaemonConformanceTest : public ::testing::TestWithParam<const char*> {
 protected:
  // One daemon with its demo image serves every suite.
  static void SetUpTestSuite() {
    folder_ = new TemporaryFolder;
    daemon_ = new DaemonProcess;
    std::string error;
    port_ = daemon_->StartReady(LoopbackArguments(folder_->path(), {"--demo-image", "64"}), &error);
    ASSERT_NE(port_, 0) << error;
    const std::string demo = daemon_->WaitForLine("demo ");
    const size_t at = demo.find("target=");
    ASSERT_NE(at, std::string::npos) << daemon_->output();
    target_ = demo.substr(at + 7, demo.find(' ', at) - at - 7);
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(daemon_->Terminate(), 0) << daemon_->output();
    delete daemon_;
    delete folder_;
  }

  static std::string LunUrl() {
    return "iscsi://127.0.0.1:" + std::to_string(port_) + "/" + target_ + "/0";
  }

  static inline TemporaryFolder* folder_ = nullptr;
  static inline DaemonProcess* daemon_ = nullptr;
  static inline uint16_t port_ = 0;
  static inline std::string target_;
};

TEST_P(DaemonConformanceTest, SuitePasses) {
  ASSERT_NE(port_, 0);
  EXPECT_TRUE(conformance::Passed(conformance::RunSuite(LunUrl(), GetParam())));
}

INSTANTIATE_TEST_SUITE_P(ImageFileLun, DaemonConformanceTest,
                         ::testing::ValuesIn(conformance::PlainDiskSuites()));

// An image file holds holes: the demo LUN frees blocks, which read back as zeros.
class DaemonProvisioningTest : public DaemonConformanceTest {};

TEST_P(DaemonProvisioningTest, SuitePassesWithoutProvisioningSkips) {
  ASSERT_NE(port_, 0);
  EXPECT_TRUE(conformance::PassedProvisioned(conformance::RunSuite(LunUrl(), GetParam())));
}

INSTANTIATE_TEST_SUITE_P(ThinImageFileLun, DaemonProvisioningTest,
                         ::testing::ValuesIn(conformance::ProvisioningSuites()));

}  // namespace
}  // namespace storage_service::e2e
