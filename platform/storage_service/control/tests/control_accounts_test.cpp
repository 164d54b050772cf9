/*
 * Checks where ControlAccounts takes its first password from, how the accounts are kept on disk,
 * and what remains after a failure. Each test works in a temporary folder of its own and looks at
 * both the returned object and the files beside it; opening the same folder a second time plays
 * the part of a restart. The password variable belongs to the whole process, so the test that sets
 * it also removes it again.
 */
#include "platform/storage_service/control/control_accounts.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/os/tests/temp_folder.h"

namespace storage_service::control {
namespace {

// A file that cannot be opened reads as an empty string, without an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps just the permission bits. `info` starts zeroed, so a failed stat gives 0, which does not
// match the expected 0600.
unsigned Mode(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(ControlAccounts, FirstStartTakesThePasswordFromTheSettingTheEnvironmentOrANewFile) {
  struct Case {
    const char* what;
    std::optional<std::string> setting;
    const char* environment;
    ControlAccounts::PasswordSource source;
  };
  // The rows follow the order of precedence: the first offers both a setting and a variable and
  // expects the setting to win, the second has the variable alone, and the third has neither and
  // expects a generated file.
  const Case cases[] = {
      {"setting", "from-setting", "from-environment", ControlAccounts::PasswordSource::kSetting},
      {"environment", std::nullopt, "from-environment",
       ControlAccounts::PasswordSource::kEnvironment},
      {"generated", std::nullopt, nullptr, ControlAccounts::PasswordSource::kGeneratedFile},
  };
  for (const Case& c : cases) {
    os::testing::TempFolder data;
    if (c.environment != nullptr) {
      setenv(ControlAccounts::kPasswordVariable, c.environment, 1);
    } else {
      // Drops a value inherited from the shell, which would otherwise be taken in place of the
      // generated password.
      unsetenv(ControlAccounts::kPasswordVariable);
    }
    std::string error;
    const auto accounts = ControlAccounts::Open(data.path(), c.setting, &error);
    // Cleared before the assertions, since a failing ASSERT leaves the test at once and would
    // leave the variable set for later tests.
    unsetenv(ControlAccounts::kPasswordVariable);
    ASSERT_NE(accounts, nullptr) << c.what << ": " << error;
    EXPECT_EQ(accounts->passwordSource(), c.source) << c.what;
    const ControlCredentials credentials = accounts->Get();
    EXPECT_EQ(credentials.login, "root") << c.what;
    EXPECT_EQ(credentials.chapClientName, "root") << c.what;
    // On a first start one password serves both the plain login and the CHAP client secret.
    EXPECT_EQ(credentials.chapClientSecret, credentials.password) << c.what;
    std::string expected = c.setting ? *c.setting : c.environment ? c.environment : "";
    if (c.source == ControlAccounts::PasswordSource::kGeneratedFile) {
      expected = ReadFile(data / ControlAccounts::kPasswordFileName);
      // At least 16 characters and the line end. Stopping here on a shorter file also keeps
      // pop_back away from an empty string.
      ASSERT_GE(expected.size(), 17u);
      expected.pop_back();  // the line end
      EXPECT_EQ(Mode(data / ControlAccounts::kPasswordFileName), 0600u);
    }
    EXPECT_EQ(credentials.password, expected) << c.what;

    const std::string file = ReadFile(data / ControlAccounts::kFileName);
    EXPECT_EQ(file.find(expected), std::string::npos) << c.what << ": secret stored in clear";
    EXPECT_EQ(Mode(data / ControlAccounts::kFileName), 0600u) << c.what;
    EXPECT_EQ(Mode(data / ControlAccounts::kKeyFileName), 0600u) << c.what;

    // A later start reads the same accounts back, whatever the environment says now.
    setenv(ControlAccounts::kPasswordVariable, "ignored later", 1);
    const auto again = ControlAccounts::Open(data.path(), "ignored too", &error);
    unsetenv(ControlAccounts::kPasswordVariable);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->Get().password, expected) << c.what;
    EXPECT_EQ(again->passwordSource(), ControlAccounts::PasswordSource::kExistingFile);
  }
}

TEST(ControlAccounts, ClearSecretsOfAnOlderFileAreReadAndWrittenBackSealed) {
  os::testing::TempFolder data;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Open reads it.
  std::ofstream(data / ControlAccounts::kFileName)
      << "Login=admin\nPassword=clear-pass\nCHAPClientName=cn\nCHAPClientSecret=clear-chap\n"
         "CHAPServerName=sn\nCHAPServerSecret=\n";
  std::string error;
  const auto accounts = ControlAccounts::Open(data.path(), std::nullopt, &error);
  ASSERT_NE(accounts, nullptr) << error;
  const ControlCredentials credentials = accounts->Get();
  EXPECT_EQ(credentials.login, "admin");
  EXPECT_EQ(credentials.password, "clear-pass");
  EXPECT_EQ(credentials.chapClientSecret, "clear-chap");
  EXPECT_EQ(credentials.chapServerName, "sn");
  // Nothing has called Set, so Open itself must have rewritten the file. The login name stays
  // readable; the secrets do not.
  const std::string file = ReadFile(data / ControlAccounts::kFileName);
  EXPECT_EQ(file.find("clear-pass"), std::string::npos);
  EXPECT_EQ(file.find("clear-chap"), std::string::npos);
  EXPECT_NE(file.find("Login=admin"), std::string::npos);
}

TEST(ControlAccounts, SetKeepsTheOldAccountsWhenTheFileCannotHoldTheNewOnes) {
  os::testing::TempFolder data;
  std::string error;
  const auto accounts = ControlAccounts::Open(data.path(), "first", &error);
  ASSERT_NE(accounts, nullptr) << error;
  ControlCredentials changed = accounts->Get();
  changed.chapServerName = "server";
  changed.chapServerSecret = "server-secret";
  ASSERT_TRUE(accounts->Set(changed, &error)) << error;
  // A second object has to read the file, which shows that Set stored the change and did not
  // merely keep it in memory.
  const auto reopened = ControlAccounts::Open(data.path(), std::nullopt, &error);
  ASSERT_NE(reopened, nullptr) << error;
  EXPECT_EQ(reopened->Get().chapServerSecret, "server-secret");

  // The file holds one `Name=value` on each line, as the clear-text example above shows, so a
  // value with a line break does not fit. Set must refuse it, naming the field without quoting the
  // value.
  changed.password = "two\nlines";
  EXPECT_FALSE(accounts->Set(changed, &error));
  EXPECT_NE(error.find("Password"), std::string::npos) << error;
  EXPECT_EQ(error.find("two"), std::string::npos) << "the error shows no secret: " << error;
  // The refused Set must also leave the accounts in memory alone, so the password given at the
  // first start still applies.
  EXPECT_EQ(accounts->Get().password, "first");
}

TEST(ControlAccounts, AForeignKeyFileIsReportedByName) {
  os::testing::TempFolder data;
  std::string error;
  ASSERT_NE(ControlAccounts::Open(data.path(), "pw", &error), nullptr) << error;
  ::remove((data / ControlAccounts::kKeyFileName).c_str());
  // With the accounts file present but its key gone, Open must fail. It must not treat the folder
  // as a first start and make up new accounts.
  EXPECT_EQ(ControlAccounts::Open(data.path(), std::nullopt, &error), nullptr);
  EXPECT_NE(error.find(ControlAccounts::kFileName), std::string::npos) << error;
}

}  // namespace
}  // namespace storage_service::control
