#include <gtest/gtest.h>

#include <string>

#include "console/services/options/options_connections.h"
#include "foundation/security/installation_settings.h"
#include "foundation/security/stored_password.h"
#include "options_test_support.h"

namespace {

using options_testing::LoadFrom;
using options_testing::Parsed;
using options_testing::Saved;

// The installation's settings for one test: the pass phrase of connection passwords (none when
// empty) and the default password of new connections (none when null).
class ConnectionsTest : public ::testing::Test {
 protected:
  void TearDown() override { ReplaceInstallationSettings({}); }

  static void Install(const std::string& passPhrase, const char* defaultPassword = nullptr) {
    std::string text;
    if (!passPhrase.empty()) text += "ConnectionPasswordPassPhrase=" + passPhrase + "\n";
    if (defaultPassword != nullptr) text += std::string("DefaultConnectionPassword=") +
                                            defaultPassword + "\n";
    ReplaceInstallationSettings(InstallationSettings::Parse(text));
  }

  // The DefaultPassword attribute that the section writes; "<none>" when it writes none.
  static std::string SavedPassword(const OptionsConnections& section) {
    const xml::XmlElement written = Parsed("<root>" + Saved(section) + "</root>");
    const xml::XmlElement connections = written.GetChild("connections");
    return connections.GetAttribute("DefaultPassword", "<none>");
  }
};

TEST_F(ConnectionsTest, FixedDefaultsOfNewConnections) {
  Install("Tormenik4");
  OptionsConnections section;
  section.EnsureDefaults();
  EXPECT_EQ(section.GetDefaultServerAddress().GetValueText(), "127.0.0.1");
  EXPECT_EQ(section.GetDefaultIsnsAddress().GetValueText(), "127.0.0.1");
  EXPECT_EQ(section.GetDefaultServerPort().GetPort(), 3261);
  EXPECT_EQ(section.GetDefaultIsnsPort().GetPort(), 3205);
  EXPECT_EQ(section.GetServiceChannelPort().GetPort(), 3262);
  EXPECT_EQ(section.GetDefaultLoginName(), "root");
  EXPECT_EQ(section.GetDefaultPassword(), "") << "there is no built-in password";
  EXPECT_EQ(Saved(section),
            R"(<connections DefaultLoginName="root" DefaultPassword=""/>)"
            R"(<connectionsGroups/><targetGroups/>)");
}

TEST_F(ConnectionsTest, TheInstallationSuppliesTheDefaultPassword) {
  Install("Tormenik4", "Install1");
  OptionsConnections section;
  EXPECT_EQ(section.GetDefaultPassword(), "Install1");
  EXPECT_EQ(SavedPassword(section), EncryptStoredPassword("Install1", "Tormenik4"));
  LoadFrom(section, "<connections/>");
  EXPECT_EQ(section.GetDefaultLoginName(), "") << "a missing login name is empty, not root";
  EXPECT_EQ(section.GetDefaultPassword(), "Install1");
}

TEST_F(ConnectionsTest, StoredPasswordsAreReadAndWrittenProtected) {
  Install("Tormenik4");
  const std::string stored = EncryptStoredPassword("Secret99", "Tormenik4");
  const struct {
    const char* label;
    std::string attribute;
    const char* password;
    std::string savedAs;
  } cases[] = {
      {"protected", stored, "Secret99", stored},
      {"plain text becomes protected", "Plain77", "Plain77",
       EncryptStoredPassword("Plain77", "Tormenik4")},
      {"empty", "", "", ""},
      {"protected text that decrypts to nothing stays as it was", "0bEDOjYw==", "",
       "0bEDOjYw=="},
  };
  for (const auto& c : cases) {
    OptionsConnections section;
    LoadFrom(section, R"(<connections DefaultLoginName="admin" DefaultPassword=")" +
                          c.attribute + R"("/>)");
    EXPECT_EQ(section.GetDefaultLoginName(), "admin") << c.label;
    EXPECT_EQ(section.GetDefaultPassword(), c.password) << c.label;
    EXPECT_EQ(SavedPassword(section), c.savedAs) << c.label;
  }
}

TEST_F(ConnectionsTest, WithoutAPassPhraseNothingIsLostOrUsedWrongly) {
  Install("", "Install1");
  const std::string stored = EncryptStoredPassword("Secret99", "Tormenik4");
  const struct {
    const char* label;
    const char* element;
    const char* password;
    std::string savedAs;
  } cases[] = {
      {"a protected password is kept, not used", nullptr, "Install1", stored},
      {"a plain password stays as it was", R"(<connections DefaultPassword="Plain77"/>)",
       "Plain77", "Plain77"},
      {"the installation's password is not written", "<connections/>", "Install1", "<none>"},
  };
  for (const auto& c : cases) {
    OptionsConnections section;
    LoadFrom(section, c.element != nullptr
                          ? std::string(c.element)
                          : R"(<connections DefaultPassword=")" + stored + R"("/>)");
    EXPECT_EQ(section.GetDefaultPassword(), c.password) << c.label;
    EXPECT_EQ(SavedPassword(section), c.savedAs) << c.label;
  }
}

}  // namespace
