// libiscsi's conformance suite, run as its own process against the engine serving a RAM disk
// on loopback: every suite that applies to a plain disk must pass whole.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/storage_service/iscsi/conformance/suite_runner.h"
#include "platform/storage_service/iscsi/target_engine.h"
#include "platform/storage_service/iscsi/testing/memory_catalogue.h"
#include "platform/storage_service/iscsi/testing/ram_disk.h"

namespace storage_service::iscsi {
namespace {

constexpr char kTargetName[] = "iqn.2026-12.local.lumivane:conformance";
constexpr uint64_t kDiskBlocks = 65536;  // 32 MiB

class ConformanceTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    disk_ = std::make_shared<RamDisk>(kTargetName, kDiskBlocks);
    catalogue_.Add(TargetInfo{kTargetName, "", {}, {{0, disk_}}});
    EngineSettings settings;
    settings.listen_address = "127.0.0.1";
    settings.port = 0;
    engine_ = std::make_unique<TargetEngine>(catalogue_, settings);
    std::string error;
    ASSERT_TRUE(engine_->Start(&error)) << error;
  }

  void TearDown() override { engine_->Stop(); }

  std::string LunUrl() const {
    return "iscsi://127.0.0.1:" + std::to_string(engine_->port()) + "/" + kTargetName + "/0";
  }

  MemoryCatalogue catalogue_;
  std::shared_ptr<RamDisk> disk_;
  std::unique_ptr<TargetEngine> engine_;
};

TEST_P(ConformanceTest, SuitePasses) {
  EXPECT_TRUE(conformance::Passed(conformance::RunSuite(LunUrl(), GetParam())));
}

INSTANTIATE_TEST_SUITE_P(PlainDisk, ConformanceTest,
                         ::testing::ValuesIn(conformance::PlainDiskSuites()));

}  // namespace
}  // namespace storage_service::iscsi
