/*
 * Builds one folder for each case the leftover sweep must tell apart, all inside a temporary root,
 * then sweeps that root once with an idle limit of one hour. The folders differ in name, age,
 * owner file and whether a descriptor is open on them. A table then checks which folders survive,
 * and the returned counts are compared with the same cases.
 */
#include "tests/support/leftover_sweep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temporary_folder.h"

namespace test_support {
namespace {

// Sets the modification time of `path` and everything below it `age` into the past.
void Age(const std::filesystem::path& path, std::chrono::seconds age) {
  const auto when = std::filesystem::file_time_type::clock::now() - age;
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      std::filesystem::last_write_time(entry.path(), when);
    }
  }
  // The recursive iterator visits only what lies below `path`, so the top folder needs a call of
  // its own.
  std::filesystem::last_write_time(path, when);
}

TEST(LeftoverSweepTest, RemovesOnlyTheSuitesFoldersNobodyHolds) {
  TemporaryFolder root("leftover-sweep");
  ASSERT_FALSE(root.path().empty());
  const auto folder = [&](const std::string& name, bool old) {
    std::filesystem::create_directories(root.Path(name + "/inner"));
    // The file is written before the ageing, since creating an entry renews the modification time
    // of the folder that holds it.
    std::ofstream(root.Path(name + "/inner/file")) << "x";
    if (old) Age(root.Path(name), std::chrono::hours(2));
    return root.Path(name);
  };
  const std::string left = folder("duplane-header-a1B2c3", true);
  const std::string open_here = folder("duplane-tracker-d4E5f6", true);
  const std::string recent = folder("control-peer-g7H8i9", false);
  const std::string foreign = folder("someones-build-j0K1l2", true);
  const std::string no_unique_part = folder("duplane-header", true);
  const std::string owned_unheld = folder("anything-m3N4o5", false);
  std::ofstream(owned_unheld + ".owner") << "";
  const std::string owned_held = folder("anything-p6Q7r8", true);
  std::ofstream(owned_held + ".owner") << "";
  const int held_lock = open((owned_held + ".owner").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held_lock, LOCK_EX | LOCK_NB), 0);
  // This folder is two hours old and has no owner file, so only this descriptor can keep it.
  const int held_file = open((open_here + "/inner/file").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held_file, 0);

  const LeftoverSweep sweep = SweepSuiteLeftovers(root.path(), std::chrono::hours(1));
  struct Row {
    const std::string& path;
    bool stays;
    const char* why;
  } rows[] = {
      {left, false, "a suite's folder without an owner, untouched for two hours"},
      {open_here, true, "a living process has a file open inside it"},
      {recent, true, "changed within the idle time: its test may still run"},
      {foreign, true, "not a prefix of the suite's"},
      {no_unique_part, true, "not a folder of mkdtemp's shape"},
      {owned_unheld, false, "its owner file's lock is free, however new"},
      {owned_held, true, "its owner file is held"},
  };
  for (const Row& row : rows) EXPECT_EQ(std::filesystem::exists(row.path), row.stays) << row.path << ": " << row.why;
  EXPECT_FALSE(std::filesystem::exists(owned_unheld + ".owner"));
  EXPECT_TRUE(std::filesystem::exists(owned_held + ".owner"));
  // Removed are `left` and `owned_unheld`. The foreign name and the one without a unique part
  // count neither as removed nor as kept.
  EXPECT_EQ(sweep.removed, 2u);
  EXPECT_EQ(sweep.kept, 3u) << "the held, the recent and the locked one";
  close(held_file);
  close(held_lock);
}

}  // namespace
}  // namespace test_support
