#include <gtest/gtest.h>

#include <string>

#include "foundation/security/installation_settings.h"
#include "foundation/security/stored_password.h"

namespace {

// Stored texts as the platform's base provider makes them: RC4 keyed with the first 5 bytes of
// SHA-1 of the pass phrase and 11 zero bytes, in the "0b" form.
TEST(StoredPassword, KnownTextsOfTheProvidersDerivation) {
  const struct {
    const char* password;
    const char* passPhrase;
    const char* stored;
  } cases[] = {
      {"secret", "Tormenik4", "0bYzeickbI"},
      {"Passw0rd!", "Tormenik4", "0bQDOyc1SMneDU"},
      {"a", "Tormenik4", "0bcQ=="},
      {"xRay", "Tormenik4", "0baACgeQ=="},  // its second cipher byte is zero
      {"secret", "Other1234", "0bt/pJ0oap"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncryptStoredPassword(c.password, c.passPhrase), c.stored) << c.password;
    EXPECT_EQ(DecryptStoredPassword(c.stored, c.passPhrase), c.password) << c.stored;
  }
}

TEST(StoredPassword, StoredTextsHaveOneBase64GroupPerThreeBytes) {
  for (std::size_t length : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 100u, 255u}) {
    const std::string password(length, 'p');
    const std::string stored = EncryptStoredPassword(password, "Tormenik4");
    EXPECT_EQ(stored.size(), 2 + 4 * ((length + 2) / 3)) << length;
    EXPECT_EQ(stored.substr(0, 2), "0b") << length;
    EXPECT_EQ(DecryptStoredPassword(stored, "Tormenik4"), password) << length;
  }
  EXPECT_EQ(EncryptStoredPassword(std::string(256, 'p'), "Tormenik4"), "");
}

TEST(StoredPassword, EmptyInputsAndOverlongTextsGiveNothing) {
  EXPECT_EQ(EncryptStoredPassword("", "Tormenik4"), "");
  EXPECT_EQ(EncryptStoredPassword("secret", ""), "");
  EXPECT_EQ(DecryptStoredPassword("", "Tormenik4"), "");
  EXPECT_EQ(DecryptStoredPassword("0bYzeickbI", ""), "");
  // 260 bytes of base64: more than any stored password holds.
  const std::string overlong = "0b" + std::string(4 * 87, 'A');
  EXPECT_EQ(DecryptStoredPassword(overlong, "Tormenik4"), "");
  // 256 bytes are still read (what follows the first zero byte is dropped).
  const std::string longest = "0b" + std::string(4 * 85, 'Q') + "QQ==";
  EXPECT_FALSE(DecryptStoredPassword(longest, "Tormenik4").empty());
}

TEST(StoredPassword, ATextThatDecryptsToAZeroFirstByteIsNoPassword) {
  EXPECT_EQ(DecryptStoredPassword("0bEDOjYw==", "Tormenik4"), "");
  EXPECT_NE(DecryptStoredPassword("0bYzeickbI", "Other1234"), "secret")
      << "a wrong pass phrase yields other bytes";
}

TEST(StoredPassword, EachKindReadsItsOwnPassPhraseSetting) {
  ReplaceInstallationSettings(InstallationSettings::Parse(
      "ConnectionPasswordPassPhrase=Tormenik4\nBackupServerPasswordPassPhrase=Backup987\n"));
  EXPECT_EQ(GetStoredPasswordPassPhrase(StoredPasswordKind::kConnection), "Tormenik4");
  EXPECT_EQ(GetStoredPasswordPassPhrase(StoredPasswordKind::kBackupServer), "Backup987");
  EXPECT_EQ(GetStoredPasswordPassPhrase(StoredPasswordKind::kEsxHost), "")
      << "an absent setting gives no pass phrase";

  const std::string stored = EncryptStoredPassword(
      "secret", GetStoredPasswordPassPhrase(StoredPasswordKind::kConnection));
  EXPECT_NE(DecryptStoredPassword(
                stored, GetStoredPasswordPassPhrase(StoredPasswordKind::kBackupServer)),
            "secret");
  EXPECT_EQ(EncryptStoredPassword("secret",
                                  GetStoredPasswordPassPhrase(StoredPasswordKind::kEsxHost)),
            "");
  ReplaceInstallationSettings({});
}

}  // namespace
