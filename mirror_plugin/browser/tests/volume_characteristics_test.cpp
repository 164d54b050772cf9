#include "mirror_plugin/browser/volume_characteristics.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/os/error.h"
#include "platform/os/windows_path.h"
#include "tests/support/temporary_folder.h"

namespace duplane {
namespace {

TEST(VolumeCharacteristicsTest, DescribesTheVolumeOfADrivePathThatNeedNotExist) {
  test_support::TemporaryFolder folder("duplane-volume");
  ASSERT_EQ(os::VolumeTable::Map('V', folder.path()), os::kErrorSuccess);
  VolumeCharacteristics record;
  ASSERT_TRUE(GetVolumeCharacteristics("V:\\journals\\not\\there.lvcbm", &record));
  EXPECT_EQ(os::ThreadError(), os::kErrorSuccess);
  os::VolumeTable::Unmap('V');

  struct statvfs host;
  ASSERT_EQ(statvfs(folder.path().c_str(), &host), 0);
  EXPECT_GE(record.bytes_per_sector, 512u);
  EXPECT_EQ(record.bytes_per_sector & (record.bytes_per_sector - 1), 0u);
  EXPECT_EQ(record.bytes_per_cluster % record.bytes_per_sector, 0u);
  EXPECT_EQ(uint64_t{record.total_clusters} * record.bytes_per_cluster,
            uint64_t{host.f_blocks} * host.f_frsize);
  EXPECT_LE(record.free_clusters, record.total_clusters);
  EXPECT_EQ(record.flags, kVolumeFlagsWritable);
  EXPECT_EQ(record.max_component_length, host.f_namemax);
}

TEST(VolumeCharacteristicsTest, RefusesMissingArgumentsAndPathsOutsideTheVolumeTable) {
  VolumeCharacteristics record;
  struct Case {
    const char* path;
    VolumeCharacteristics* record;
    os::ErrorCode error;
  };
  const Case cases[] = {
      {nullptr, &record, os::kErrorInvalidParameter},
      {"", &record, os::kErrorInvalidParameter},
      {"/tmp", nullptr, os::kErrorInvalidParameter},
      {"Q:\\unmapped\\file", &record, os::kErrorPathNotFound},
      {"relative\\file", &record, os::kErrorBadPathname},
  };
  for (const Case& c : cases) {
    os::SetThreadError(0);
    EXPECT_FALSE(GetVolumeCharacteristics(c.path, c.record)) << (c.path ? c.path : "null");
    EXPECT_EQ(os::ThreadError(), c.error) << (c.path ? c.path : "null");
  }
}

// A read-only bind mount of a folder made in a mount namespace of a child process (the test
// itself keeps the host's mounts): the child's answer for it is its exit status.
int FlagsOnReadOnlyMount(const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) {
    const int kinds = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(kinds) != 0) _exit(200);
    if ((kinds & CLONE_NEWUSER) != 0) {
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      _exit(201);
    }
    VolumeCharacteristics record;
    _exit(GetVolumeCharacteristics(folder.c_str(), &record) ? static_cast<int>(record.flags) : 202);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VolumeCharacteristicsTest, AReadOnlyVolumeHasFlags21h) {
  test_support::TemporaryFolder folder("duplane-volume-ro");
  const int flags = FlagsOnReadOnlyMount(folder.path());
  if (flags == 200 || flags == 201) GTEST_SKIP() << "no mount namespace for a read-only volume";
  EXPECT_EQ(flags, 0x21);
}

}  // namespace
}  // namespace duplane
