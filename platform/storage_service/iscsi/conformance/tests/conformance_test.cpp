// libiscsi's conformance suite, run as its own process against the engine serving a RAM disk
// on loopback: every suite that applies to a plain disk must pass whole.
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/storage_service/iscsi/target_engine.h"
#include "platform/storage_service/iscsi/testing/memory_catalogue.h"
#include "platform/storage_service/iscsi/testing/ram_disk.h"

namespace storage_service::iscsi {
namespace {

constexpr char kTargetName[] = "iqn.2026-12.local.lumivane:conformance";
constexpr uint64_t kDiskBlocks = 65536;  // 32 MiB

// The suites that apply to a plain disk served over iSCSI.
const char* const kSuites[] = {
    "Inquiry",        "Read6",          "Read10",         "Read12",
    "Read16",         "ReadCapacity10", "ReadCapacity16", "ReadDefectData10",
    "ReadDefectData12", "ReadOnly",     "TestUnitReady",  "ModeSense6",
    "Verify10",       "Verify12",       "Verify16",       "Write10",
    "Write12",        "Write16",        "WriteAtomic16",  "WriteVerify10",
    "WriteVerify12",  "WriteVerify16",  "WriteSame10",    "WriteSame16",
    "iSCSIcmdsn",     "iSCSIResiduals", "iSCSITMF",
};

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

  // Runs one suite; returns its exit status and appends its report to output.
  int RunSuite(const std::string& suite, std::string* output) {
    const std::string command = "iscsi-test-cu --dataloss --fail --normal --test=ALL." + suite +
                                " iscsi://127.0.0.1:" + std::to_string(engine_->port()) + "/" +
                                kTargetName + "/0 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output->append(chunk, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  MemoryCatalogue catalogue_;
  std::shared_ptr<RamDisk> disk_;
  std::unique_ptr<TargetEngine> engine_;
};

// The "tests" row of the suite's run summary: total, ran, passed, failed.
struct Summary {
  int total = -1, ran = -1, passed = -1, failed = -1;
};
Summary ReadSummary(const std::string& output) {
  Summary summary;
  const size_t at = output.find("Run Summary");
  if (at == std::string::npos) return summary;
  const size_t row = output.find("tests", at);
  if (row == std::string::npos) return summary;
  std::sscanf(output.c_str() + row, "tests %d %d %d %d", &summary.total, &summary.ran,
              &summary.passed, &summary.failed);
  return summary;
}

TEST_P(ConformanceTest, SuitePasses) {
  std::string output;
  const int status = RunSuite(GetParam(), &output);
  const Summary summary = ReadSummary(output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_GT(summary.ran, 0) << output;
  EXPECT_EQ(summary.failed, 0) << output;
  EXPECT_EQ(summary.passed, summary.ran) << output;
}

INSTANTIATE_TEST_SUITE_P(PlainDisk, ConformanceTest, ::testing::ValuesIn(kSuites));

}  // namespace
}  // namespace storage_service::iscsi
