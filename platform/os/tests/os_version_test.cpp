#include "platform/os/os_version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The numbers are the leading numbers of the release named in the description.
TEST(OsVersionTest, NumbersMatchTheDescribedRelease) {
  const os::OsVersion version = os::QueryOsVersion();
  ASSERT_FALSE(version.description.empty());
  const std::string expected =
      std::to_string(version.major) + "." + std::to_string(version.minor) + ".";
  EXPECT_NE(version.description.find(" " + expected), std::string::npos) << version.description;
  EXPECT_GT(version.major, 0u);
}

}  // namespace
