/*
 * Checks the defaults for new connections and how the default password is read, used and written
 * back. A test sets the pass phrase and default password with Install, loads a section from XML
 * text where it needs one, then compares the getter with the saved attribute, which SavedPassword
 * extracts and Unsealed opens.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/model/testing/scoped_config_home.h"
#include "console/services/options/options_connections.h"
#include "foundation/security/installation_settings.h"
#include "foundation/security/stored_password.h"
#include "options_test_support.h"
#include "platform/os/secret_box.h"

namespace {

using options_testing::LoadFrom;
using options_testing::Parsed;
using options_testing::Saved;

// The installation's settings for one test: the pass phrase of connection passwords (none when
// empty) and the default password of new connections (none when null). Sealed texts use the key
// file of the test's own configuration folder.
class ConnectionsTest : public ::testing::Test {
 protected:
  // The settings are shared by the whole process; googletest runs this after a failed test as
  // well, so none reach the next one.
  void TearDown() override { ReplaceInstallationSettings({}); }

  static void Install(const std::string& passPhrase, const char* defaultPassword = nullptr) {
    // One "name=value" line per setting. An empty pass phrase leaves its line out altogether, and
    // so does a null default password.
    std::string text;
    if (!passPhrase.empty()) text += "ConnectionPasswordPassPhrase=" + passPhrase + "\n";
    if (defaultPassword != nullptr) text += std::string("DefaultConnectionPassword=") +
                                            defaultPassword + "\n";
    ReplaceInstallationSettings(InstallationSettings::Parse(text));
  }

  // The DefaultPassword attribute that the section writes; "<none>" when it writes none.
  static std::string SavedPassword(const OptionsConnections& section) {
    // The section saves several sibling elements, which alone make no XML document, so they are
    // wrapped in one root before parsing.
    const xml::XmlElement written = Parsed("<root>" + Saved(section) + "</root>");
    const xml::XmlElement connections = written.GetChild("connections");
    return connections.GetAttribute("DefaultPassword", "<none>");
  }

  // What a sealed text holds, or "<unreadable>".
  static std::string Unsealed(const std::string& stored) {
    SavedSecret secret;
    secret.LoadStored(stored, SavedSecret::OlderForm::kClear);
    return secret.IsUnreadable() ? "<unreadable>" : secret.Get();
  }

  // googletest builds a new fixture for each test, so each gets its own folder.
  model_testing::ScopedConfigHome home_;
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
  // An empty password is written as an empty attribute, not as a sealed text.
  EXPECT_EQ(Saved(section),
            R"(<connections DefaultLoginName="root" DefaultPassword=""/>)"
            R"(<connectionsGroups><connectionsGroup Name="" IsGeneral="true"/></connectionsGroups>)"
            R"(<targetGroups><hosts/><registeredGroup><group><name><![CDATA[]]></name>)"
            R"(<description><![CDATA[]]></description></group></registeredGroup></targetGroups>)");
}

TEST_F(ConnectionsTest, TheInstallationSuppliesTheDefaultPassword) {
  Install("Tormenik4", "Install1");
  OptionsConnections section;
  // Read without EnsureDefaults: a newly made section already answers with the installation's
  // password.
  EXPECT_EQ(section.GetDefaultPassword(), "Install1");
  EXPECT_EQ(Unsealed(SavedPassword(section)), "Install1");
  // The two missing attributes act differently: the password falls back to the installation's, the
  // login name does not fall back to a default.
  LoadFrom(section, "<connections/>");
  EXPECT_EQ(section.GetDefaultLoginName(), "") << "a missing login name is empty, not root";
  EXPECT_EQ(section.GetDefaultPassword(), "Install1");
}

TEST_F(ConnectionsTest, StoredPasswordsAreReadAndWrittenSealed) {
  Install("Tormenik4");
  const struct {
    const char* label;
    std::string attribute;
    const char* password;
    // True for the cases that give no password. The save must then return the attribute exactly as
    // it was read, so that a text that cannot be opened here is not lost.
    bool keptAsRead;
  } cases[] = {
      {"0b form", EncryptStoredPassword("Secret99", "Tormenik4"), "Secret99", false},
      {"plain text", "Plain77", "Plain77", false},
      {"sealed", SavedSecret::GetStoredTextOfClear("Sealed55"), "Sealed55", false},
      {"empty", "", "", true},
      {"0b text that decrypts to nothing stays as it was", "0bEDOjYw==", "", true},
      {"a sealed text of another key stays as it was",
       std::string(os::SecretBox::kSealedPrefix) + std::string(80, 'a'), "", true},
  };
  for (const auto& c : cases) {
    OptionsConnections section;
    LoadFrom(section, R"(<connections DefaultLoginName="admin" DefaultPassword=")" +
                          c.attribute + R"("/>)");
    EXPECT_EQ(section.GetDefaultLoginName(), "admin") << c.label;
    EXPECT_EQ(section.GetDefaultPassword(), c.password) << c.label;
    const std::string saved = SavedPassword(section);
    if (c.keptAsRead) {
      EXPECT_EQ(saved, c.attribute) << c.label;
    } else {
      // Whatever form was read, a usable password goes out sealed. The saved text therefore
      // differs from the one read, and its content is compared after unsealing.
      EXPECT_TRUE(os::SecretBox::IsSealed(saved)) << c.label << ": " << saved;
      EXPECT_EQ(Unsealed(saved), c.password) << c.label;
    }
  }
}

TEST_F(ConnectionsTest, WithoutAPassPhraseNothingIsLostOrUsedWrongly) {
  Install("", "Install1");
  // Encrypted with a pass phrase given here directly; the settings installed above hold none, so
  // the section cannot open it.
  const std::string stored = EncryptStoredPassword("Secret99", "Tormenik4");
  OptionsConnections section;
  LoadFrom(section, R"(<connections DefaultPassword=")" + stored + R"("/>)");
  EXPECT_EQ(section.GetDefaultPassword(), "Install1") << "an unreadable password is not used";
  EXPECT_EQ(SavedPassword(section), stored) << "and it is written back as it was read";

  // The same section loads again, and the new password must displace both the installation's and
  // the unreadable text kept from the first load. Neither reading plain text nor sealing it needs
  // the pass phrase.
  LoadFrom(section, R"(<connections DefaultPassword="Plain77"/>)");
  EXPECT_EQ(section.GetDefaultPassword(), "Plain77");
  EXPECT_EQ(Unsealed(SavedPassword(section)), "Plain77");
}

}  // namespace
