/*
 * The tests map drive letters to host folders in VolumeTable, then check the translation of paths
 * in both directions. A refused path must yield an error code, an empty host path and a reason
 * that quotes the input. The table is shared by the whole process, so the fixture clears it before
 * and after each test.
 */
#include "platform/os/windows_path.h"

#include <gtest/gtest.h>

namespace os {
namespace {

class WindowsPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VolumeTable::Clear();
    // One folder ends in a slash and one letter is lower case; the expected paths below show that
    // neither difference may reach the results.
    ASSERT_EQ(VolumeTable::Map('C', "/data/volumes/C/"), kErrorSuccess);
    ASSERT_EQ(VolumeTable::Map('d', "/data/volumes/D"), kErrorSuccess);
  }
  void TearDown() override { VolumeTable::Clear(); }
};

TEST_F(WindowsPathTest, MapsDrivePathsInEveryAcceptedForm) {
  const struct {
    const char* windows;
    const char* host;
  } cases[] = {
      {"C:\\a\\b", "/data/volumes/C/a/b"},
      {"c:/a/b", "/data/volumes/C/a/b"},
      {"C:\\a/b\\c.img", "/data/volumes/C/a/b/c.img"},
      {"\\\\?\\C:\\a", "/data/volumes/C/a"},
      {"//?/C:/a", "/data/volumes/C/a"},
      {"C:\\", "/data/volumes/C"},
      {"C:", "/data/volumes/C"},
      {"D:\\images\\\\disk1.img\\", "/data/volumes/D/images/disk1.img"},
      {"C:\\a\\.\\b\\..\\c", "/data/volumes/C/a/c"},
      {"C:\\a\\..", "/data/volumes/C"},
      {"C:\\Program Files (x86)\\x", "/data/volumes/C/Program Files (x86)/x"},
  };
  for (const auto& c : cases) {
    const HostPath result = ToHostPath(c.windows);
    EXPECT_EQ(result.error, kErrorSuccess) << c.windows << ": " << result.reason;
    EXPECT_EQ(result.path, c.host) << c.windows;
  }
}

// Going up is judged against the drive's root before any host path is built. Were "C:\..\D\secret"
// simply appended, /data/volumes/C/../D/secret would land in the folder of another drive.
TEST_F(WindowsPathTest, RefusesPathsThatLeaveOrMissEveryVolume) {
  const struct {
    const char* windows;
    ErrorCode error;
    const char* reason_part;
  } cases[] = {
      {"C:\\..\\D\\secret", kErrorBadPathname, "climbs above the root"},
      {"C:\\a\\..\\..\\b", kErrorBadPathname, "climbs above the root"},
      {"\\\\?\\C:\\..", kErrorBadPathname, "climbs above the root"},
      {"E:\\a", kErrorPathNotFound, "drive E:"},
      {"a\\b", kErrorBadPathname, "drive letter"},
      {"\\a\\b", kErrorBadPathname, "drive letter"},
      {"/etc/passwd", kErrorBadPathname, "drive letter"},
      {"C:a", kErrorBadPathname, "current folder"},
      {"\\\\server\\share\\x", kErrorBadNetPath, "network path"},
      {"\\\\.\\PhysicalDrive0", kErrorBadPathname, "device"},
      {"C:\\a<b", kErrorInvalidName, "not allowed"},
      {"C:\\a\\b:stream", kErrorInvalidName, "not allowed"},
      {"C:\\a\\*.xml", kErrorInvalidName, "not allowed"},
      {"", kErrorInvalidName, "empty"},
  };
  for (const auto& c : cases) {
    const HostPath result = ToHostPath(c.windows);
    EXPECT_EQ(result.error, c.error) << c.windows;
    EXPECT_TRUE(result.path.empty()) << c.windows << " gave " << result.path;
    EXPECT_NE(result.reason.find(c.reason_part), std::string::npos) << result.reason;
    // The quotes are part of the check, so even the empty path must appear in its reason, as ''.
    EXPECT_NE(result.reason.find(std::string("'") + c.windows + "'"), std::string::npos)
        << result.reason;
  }
}

TEST_F(WindowsPathTest, UnmappedDriveIsRefusedAfterUnmap) {
  // The lower-case letter must remove the mapping that SetUp made with 'C'.
  VolumeTable::Unmap('c');
  EXPECT_EQ(ToHostPath("C:\\a").error, kErrorPathNotFound);
  EXPECT_EQ(VolumeTable::HostFolder('C'), std::nullopt);
  EXPECT_EQ(VolumeTable::Map('1', "/x"), kErrorInvalidParameter);
  EXPECT_EQ(VolumeTable::Map('F', "relative/folder"), kErrorInvalidParameter);
}

TEST_F(WindowsPathTest, HostPathsMapBackToTheirWindowsForm) {
  // This puts E: inside the folder of C:, so /data/volumes/C/nested/z lies in two volumes and the
  // choice between them can be tested.
  ASSERT_EQ(VolumeTable::Map('E', "/data/volumes/C/nested"), kErrorSuccess);
  const struct {
    const char* host;
    std::optional<std::string> windows;
  } cases[] = {
      {"/data/volumes/C/a/b", "C:\\a\\b"},
      {"/data/volumes/C", "C:\\"},
      {"/data/volumes/C/", "C:\\"},
      {"/data/volumes/D//x/./y", "D:\\x\\y"},
      {"/data/volumes/C/nested/z", "E:\\z"},  // the deepest volume wins
      {"/data/volumes/Cx/a", std::nullopt},   // a sibling folder is no part of C:
      {"/data/volumes/C/../D/x", "D:\\x"},
      {"/elsewhere", std::nullopt},
      {"relative/path", std::nullopt},
  };
  // Dots are resolved before a volume is chosen, so C/../D/x belongs to D:. A match must also end
  // at a folder boundary, which keeps Cx out of C:.
  for (const auto& c : cases) EXPECT_EQ(ToWindowsPath(c.host), c.windows) << c.host;
}

}  // namespace
}  // namespace os
