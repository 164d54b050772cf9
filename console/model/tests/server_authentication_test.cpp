/*
 * Checks how a server login record is read from XML, copied and written back. Loaded builds a
 * record from the children of a "HostAuthentication" element, and Saved writes a record into a
 * fresh document and returns the element for inspection. The tests follow the login type from the
 * flags and CHAP texts, then the secrets through loading, sealing, saving and reading again. Tests
 * that load or save from XML hold a ScopedConfigHome for their whole length.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/model/saved_secret.h"
#include "console/model/server_authentication.h"
#include "console/model/testing/scoped_config_home.h"
#include "foundation/security/installation_settings.h"
#include "foundation/xml/document.h"
#include "model_fixtures.h"
#include "platform/os/secret_box.h"

namespace {

using model_testing::Parse;

// The document is local and gone when this returns, so the record has to hold its own copies of
// the texts it read.
SharedPtr<ServerAuthentication> Loaded(const std::string& children) {
  xml::XmlDocument document;
  SharedPtr<ServerAuthentication> record(new ServerAuthentication());
  record->Load(Parse(document, "<HostAuthentication>" + children + "</HostAuthentication>"));
  return record;
}

// The "HostAuthentication" element that `record` writes.
xml::XmlElement Saved(const ServerAuthentication& record, xml::XmlDocument& document) {
  // Starting the document anew on each call matters to the test that saves twice into one
  // document: the lookup below must find the element just written, not one from an earlier save.
  // The returned element belongs to the caller's document, which has to stay alive while the
  // element is used.
  document.Create("connection");
  record.Save(document.GetRoot());
  return document.GetRoot().GetChild("HostAuthentication");
}

TEST(ServerAuthenticationTest, TheTypeIsDerivedFromTheFlagsAndTheChapTexts) {
  model_testing::ScopedConfigHome home;
  // Anonymous wins when both flags are set. A CHAP type needs a local name and a non-empty local
  // secret; without them the record falls back to 1, which is also the type of an empty element.
  // Type 3 needs the peer's name and secret together, so either one alone stays at 2. A secure
  // channel asked for with a basic login reads as not secure.
  const struct {
    const char* children;
    int type;
    bool secure;
  } cases[] = {
      {"<AnonymousConnection>1</AnonymousConnection><BasicConnection>1</BasicConnection>", 0,
       false},
      {"<BasicConnection>true</BasicConnection><UseSecureChannel>1</UseSecureChannel>", 1, false},
      {"<LocalName>n</LocalName><LocalSecret></LocalSecret>", 1, false},
      {"", 1, false},
      {"<LocalName>n</LocalName><LocalSecret>s</LocalSecret><PeerName>p</PeerName>"
       "<UseSecureChannel>yes</UseSecureChannel>",
       2, true},
      {"<LocalName>n</LocalName><LocalSecret>s</LocalSecret><PeerName>p</PeerName>"
       "<PeerSecret>q</PeerSecret><UseSecureChannel>true</UseSecureChannel>",
       3, true},
      {"<LocalName>n</LocalName><LocalSecret>s</LocalSecret><PeerSecret>q</PeerSecret>", 2,
       false},
  };
  for (const auto& c : cases) {
    const SharedPtr<ServerAuthentication> record = Loaded(c.children);
    EXPECT_EQ(record->GetType(), c.type) << c.children;
    EXPECT_EQ(record->UsesSecureChannel(), c.secure) << c.children;
    EXPECT_EQ(record->IsCHAP(), c.type >= 2) << c.children;
  }
}

TEST(ServerAuthenticationTest, SetCopyAndAssignKeepOnlyWhatTheTypeUses) {
  ServerAuthentication record;
  EXPECT_EQ(record.GetType(), ServerAuthentication::kBasic);
  // The texts are passed in but dropped, because the type given does not use them; the mutual CHAP
  // call below keeps the same four.
  record.Set(ServerAuthentication::kBasic, true, true, "n", "s", "p", "q");
  EXPECT_EQ(record.GetCHAPDescriptor().GetLocalName(), "") << "basic login keeps no CHAP text";
  EXPECT_TRUE(record.UsesDefaultLogin());
  record.Set(ServerAuthentication::kMutualChap, false, true, "n", "s", "p", "q");
  EXPECT_EQ(record.GetCHAPDescriptor().GetPeerSecret(), "q");

  SharedPtr<ServerAuthentication> shared(new ServerAuthentication());
  shared->Set(ServerAuthentication::kChap, true, true, "n", "s", "", "");
  const ServerAuthentication copy(shared);
  EXPECT_FALSE(copy.UsesDefaultLogin()) << "a copy never asks for the default login";
  EXPECT_EQ(copy.GetType(), ServerAuthentication::kChap);
  EXPECT_TRUE(copy.UsesSecureChannel());
  EXPECT_EQ(copy.GetCHAPDescriptor().GetLocalSecret(), "s");

  ServerAuthentication assigned;
  // The second argument is the secure channel and the third the default login. The type and CHAP
  // texts are then taken over from the other record.
  assigned.Set(ServerAuthentication::kAnonymous, false, true, "", "", "", "");
  assigned.Assign(*shared);
  EXPECT_TRUE(assigned.UsesDefaultLogin()) << "Assign leaves the default-login flag";
  EXPECT_EQ(assigned.GetCHAPDescriptor().GetLocalName(), "n");
}

TEST(ServerAuthenticationTest, SecretsAreSavedSealedAndReadInEveryForm) {
  model_testing::ScopedConfigHome home;
  ReplaceInstallationSettings(InstallationSettings::Parse("ConnectionPasswordPassPhrase=Tormenik4\n"));
  // One secret arrives in clear without an attribute, the other in the older "0b" form marked as
  // protected. Both must come out sealed when saved.
  const SharedPtr<ServerAuthentication> record = Loaded(
      "<LocalName>chapuser</LocalName><LocalSecret>ClearLocal12</LocalSecret>"
      "<PeerName>peer</PeerName><PeerSecret protected=\"1\">0bYzeickbI</PeerSecret>");
  EXPECT_EQ(record->GetCHAPDescriptor().GetLocalSecret(), "ClearLocal12");
  xml::XmlDocument document;
  const xml::XmlElement saved = Saved(*record, document);
  const std::string text = saved.GetXml();
  // The search covers the whole element, so the clear secret may not turn up in any attribute or
  // child.
  EXPECT_EQ(text.find("ClearLocal12"), std::string::npos) << text;
  for (const char* secret : {"LocalSecret", "PeerSecret"}) {
    const xml::XmlElement child = saved.GetChild(secret);
    EXPECT_EQ(child.GetAttribute("protected", ""), "1") << secret;
    EXPECT_TRUE(os::SecretBox::IsSealed(child.GetText())) << secret;
  }
  const std::string order[] = {"LocalName",        "LocalSecret",         "PeerName",
                               "PeerSecret",       "UseSecureChannel",    "AnonymousConnection",
                               "BasicConnection"};
  // Each search starts where the previous name was found, so a child written too early is missed
  // and fails the test. The leading "<" keeps closing tags from matching.
  std::size_t at = 0;
  for (const std::string& name : order) {
    const std::size_t found = text.find("<" + name, at);
    ASSERT_NE(found, std::string::npos) << name << " in " << text;
    at = found;
  }

  // The round trip shows that sealing loses nothing: the type is still mutual CHAP and both
  // secrets can be read again.
  const SharedPtr<ServerAuthentication> reread(new ServerAuthentication());
  reread->Load(saved);
  EXPECT_EQ(reread->GetType(), ServerAuthentication::kMutualChap);
  EXPECT_EQ(reread->GetCHAPDescriptor().GetLocalSecret(), "ClearLocal12");
  EXPECT_EQ(reread->GetCHAPDescriptor().GetPeerSecret(), "secret") << "the 0b text, sealed";
  // Puts empty settings back, so that the pass phrase does not carry over into tests that run
  // later in the same process.
  ReplaceInstallationSettings({});
}

TEST(ServerAuthenticationTest, AnUnreadableSecretIsKeptUntilANewOneIsGiven) {
  model_testing::ScopedConfigHome home;
  // This text has the prefix of a sealed secret but only filler after it, so it stands for a
  // secret that cannot be opened here.
  const std::string foreign = std::string(os::SecretBox::kSealedPrefix) + std::string(90, 'b');
  const SharedPtr<ServerAuthentication> record = Loaded(
      "<LocalName>chapuser</LocalName><LocalSecret protected=\"1\">" + foreign +
      "</LocalSecret>");
  // The secret reads as empty, yet the type stays CHAP. An empty LocalSecret element in the table
  // above gives basic instead, so the type has to take account of the kept text, not just of what
  // can be read.
  EXPECT_EQ(record->GetType(), ServerAuthentication::kChap) << "still a CHAP login";
  EXPECT_EQ(record->GetCHAPDescriptor().GetLocalSecret(), "");
  xml::XmlDocument document;
  // Saving writes the unreadable text back unchanged, so loading and saving a record does not
  // destroy the stored secret.
  EXPECT_EQ(Saved(*record, document).GetChildText("LocalSecret", ""), foreign);

  // GetCHAPDescriptor gives access to the record's own descriptor, so a change made through it
  // reaches the next save and replaces the kept text.
  record->GetCHAPDescriptor().SetLocalSecret("NewSecret9");
  const std::string stored = Saved(*record, document).GetChildText("LocalSecret", "");
  SavedSecret secret;
  // The stored text is turned back into the secret before comparing.
  secret.LoadStored(stored, SavedSecret::OlderForm::kClear);
  EXPECT_EQ(secret.Get(), "NewSecret9");
}

}  // namespace
