#include "foundation/system/system_error_text.h"
#include "foundation/system/system_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/os/error.h"
#include "platform/os/file_system.h"

namespace {

TEST(GetSystemErrorTextTest, AddsTheCodeToKnownMessagesOnly) {
  EXPECT_EQ(GetSystemErrorText(os::kErrorFileNotFound),
            os::ErrorText(os::kErrorFileNotFound) + " (code: 2)");
  EXPECT_EQ(GetSystemErrorText(3735928559u),
            "An unknown system error occurred (code: 3735928559).");
}

TEST(Win32ErrorFromHResultTest, UnwrapsOnlyWindowsErrors) {
  struct Case {
    uint32_t result;
    bool unwrapped;
    uint32_t code;
  };
  const Case cases[] = {
      {0, true, 0},
      {0x80070005, true, 5},
      {0x8007FFFF, true, 0xFFFF},
      {0x80040005, false, 99},
      {0x00000005, false, 99},
  };
  for (const Case& c : cases) {
    uint32_t code = 99;
    EXPECT_EQ(Win32ErrorFromHResult(c.result, code), c.unwrapped) << std::hex << c.result;
    EXPECT_EQ(code, c.code) << std::hex << c.result;
  }
}

TEST(GetDllVersionTest, ReadsTheExportedRecordOrGivesZeros) {
  const DllVersionInfo version = GetDllVersion(VERSION_MODULE_PATH);
  EXPECT_EQ(version.major, 6u);
  EXPECT_EQ(version.minor, 10u);
  EXPECT_EQ(version.build, 7601u);
  EXPECT_EQ(version.platformId, 2u);

  const DllVersionInfo missing = GetDllVersion("no-such-library-here.so");
  EXPECT_EQ(missing.major, 0u);
  EXPECT_EQ(missing.build, 0u);
  EXPECT_EQ(missing.size, 0u);
}

TEST(GetOSVersionInfoTest, DescribesTheRunningSystem) {
  const OSVersionInfo version = GetOSVersionInfo();
  EXPECT_GT(version.major, 0u);
  EXPECT_FALSE(version.servicePack.empty());
}

class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = (std::filesystem::temp_directory_path() /
               ("foundation-system-" + std::to_string(std::random_device{}())))
                  .string();
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ + "/lvconsolelog.20261216.230509.log") << "x";
  }
  void TearDown() override { os::RemoveTree(folder_); }
  std::string folder_;
};

TEST_F(FileExistsTest, FindsFilesAndFoldersWithAndWithoutWildcards) {
  EXPECT_TRUE(FileExists(folder_));
  EXPECT_TRUE(FileExists(folder_ + "/lvconsolelog.20261216.230509.log"));
  EXPECT_TRUE(FileExists(folder_ + "/lvconsolelog*.log"));
  EXPECT_TRUE(FileExists(folder_ + "/lvconsolelog.2026121?.230509.log"));
  EXPECT_FALSE(FileExists(folder_ + "/*.bak"));
  EXPECT_FALSE(FileExists(folder_ + "/missing.log"));
  EXPECT_FALSE(FileExists(folder_ + "/missing/*.log"));
}

}  // namespace
