/*
 * Checks that text sealed by a box can be unsealed only with the same key, and that damaged or
 * foreign values are refused. Each test opens its boxes on key files in a temporary folder of its
 * own. Open comes first, since it makes or reads the key file that Seal and Unseal then work with.
 */
#include "platform/os/secret_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/os/tests/temp_folder.h"

namespace os {
namespace {

TEST(SecretBox, SealsWithAKeyFileOnlyItsOwnerReads) {
  testing::TempFolder folder;
  const std::string key_path = folder / "secret.key";
  SecretBox box;
  ASSERT_EQ(SecretBox::Open(key_path, &box), kErrorSuccess);
  struct stat info {};
  ASSERT_EQ(stat(key_path.c_str(), &info), 0);
  // The mask drops the file-type bits of st_mode, so only the permissions are compared.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);

  const std::string sealed = box.Seal("s3cret password");
  EXPECT_TRUE(SecretBox::IsSealed(sealed));
  EXPECT_EQ(sealed.find("s3cret"), std::string::npos);
  EXPECT_NE(box.Seal("s3cret password"), sealed) << "every seal takes a new nonce";

  // The second box finds the file the first one made, so unsealing shows the key was read back,
  // not replaced.
  SecretBox reopened;
  ASSERT_EQ(SecretBox::Open(key_path, &reopened), kErrorSuccess);
  EXPECT_EQ(reopened.Unseal(sealed), "s3cret password");
  EXPECT_EQ(reopened.Unseal(box.Seal("")), "");
}

TEST(SecretBox, RefusesAlteredForeignAndMalformedValues) {
  testing::TempFolder folder;
  SecretBox box;
  SecretBox other;
  ASSERT_EQ(SecretBox::Open(folder / "a.key", &box), kErrorSuccess);
  ASSERT_EQ(SecretBox::Open(folder / "b.key", &other), kErrorSuccess);
  const std::string sealed = box.Seal("value");
  std::string altered = sealed;
  // Writing '1' over a '0' and '0' over anything else makes sure the character really changes.
  altered[altered.size() - 40] = altered[altered.size() - 40] == '0' ? '1' : '0';
  const std::string cases[] = {altered, sealed.substr(0, sealed.size() - 2), "sealed1:zz",
                               "plain value", "sealed1:"};
  for (const std::string& value : cases) EXPECT_FALSE(box.Unseal(value).has_value()) << value;
  EXPECT_FALSE(other.Unseal(sealed).has_value());
}

// A process killed as it made its key file once left it empty, and every later start refused it:
// an empty key file sealed nothing and is made anew, and a key file is only ever there whole (no
// file of its making is left beside it).
TEST(SecretBox, AnEmptyKeyFileIsMadeAnewAndAKeyFileIsThereOnlyWhole) {
  testing::TempFolder folder;
  std::ofstream(folder / "secret.key").close();
  SecretBox box;
  ASSERT_EQ(SecretBox::Open(folder / "secret.key", &box), kErrorSuccess);
  struct stat info {};
  ASSERT_EQ(stat((folder / "secret.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 32);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  SecretBox reopened;
  ASSERT_EQ(SecretBox::Open(folder / "secret.key", &reopened), kErrorSuccess);
  EXPECT_EQ(reopened.Unseal(box.Seal("value")), "value");
  // Each entry adds 0 or 1, so only regular files are counted.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u) << "the file the key was written to first is gone";
}

TEST(SecretBox, AKeyFileOfTheWrongSizeIsRefused) {
  testing::TempFolder folder;
  // These 9 bytes are neither a whole key of 32 nor an empty file, so Open refuses the file
  // instead of making it anew.
  std::ofstream(folder / "short.key") << "too short";
  SecretBox box;
  EXPECT_EQ(SecretBox::Open(folder / "short.key", &box), kErrorInvalidData);
  EXPECT_EQ(box.Seal("x"), "");
}

}  // namespace
}  // namespace os
