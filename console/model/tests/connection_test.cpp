#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/connection.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/scoped_config_home.h"
#include "foundation/security/installation_settings.h"
#include "foundation/security/stored_password.h"
#include "foundation/xml/document.h"
#include "model_fixtures.h"
#include "platform/os/secret_box.h"

namespace {

using model_testing::Parse;

const HostID kServer("srv-a", "127.1.0.1", "3261");

// A test's own configuration folder and the installation's pass phrase.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReplaceInstallationSettings(
        InstallationSettings::Parse("ConnectionPasswordPassPhrase=Tormenik4\n"));
  }
  void TearDown() override { ReplaceInstallationSettings({}); }

  static SharedPtr<Connection> LoadedFrom(const std::string& text) {
    xml::XmlDocument document;
    SharedPtr<Connection> connection(new Connection(true));
    connection->Load(Parse(document, text));
    return connection;
  }
  // The "connection" element that `connection` writes.
  static xml::XmlElement SavedBy(const Connection& connection, xml::XmlDocument& document) {
    document.Create("connections");
    connection.Save(document.GetRoot());
    return document.GetRoot().GetChild("connection");
  }
  static std::string Reply(const std::string& body) {
    return "<response>" + body + "</response>";
  }

  model_testing::ScopedConfigHome home_;
};

TEST_F(ConnectionTest, SavedLoginsRoundTrip) {
  const struct {
    const char* label;
    int type;
    const char* name;
    std::string password;
    bool savesName;
    bool savesPassword;
  } cases[] = {
      {"basic", ServerAuthentication::kBasic, "root", "Secret99", true, true},
      {"basic, empty password", ServerAuthentication::kBasic, "root", "", true, false},
      {"a password of any length", ServerAuthentication::kBasic, "root", std::string(700, 'p'),
       true, true},
      {"CHAP keeps no saved login", ServerAuthentication::kChap, "root", "Secret99", false, false},
      {"anonymous keeps no saved login", ServerAuthentication::kAnonymous, "root", "Secret99",
       false, false},
  };
  for (const auto& c : cases) {
    SharedPtr<ServerAuthentication> authentication(new ServerAuthentication());
    authentication->Set(c.type, false, false, "chapuser", "chapsecret1", "", "");
    Connection connection(kServer, authentication, c.name, {}, true);
    connection.SetLastLoginPassword(c.password);
    connection.SetAutoconnect(true);
    xml::XmlDocument document;
    const xml::XmlElement saved = SavedBy(connection, document);
    EXPECT_EQ(saved.GetChild("LastLoginName").IsValid(), c.savesName) << c.label;
    EXPECT_EQ(saved.GetChild("LastLoginPassword").IsValid(), c.savesPassword) << c.label;
    const std::string text = saved.GetXml();
    if (!c.password.empty()) {
      EXPECT_EQ(text.find(c.password), std::string::npos) << c.label;
    }
    EXPECT_EQ(text.find("chapsecret1"), std::string::npos) << c.label;

    const SharedPtr<Connection> reread = LoadedFrom(text);
    EXPECT_TRUE(reread->GetHostID().IsEqual(kServer)) << c.label;
    EXPECT_EQ(reread->GetAuthentication()->GetType(), c.type) << c.label;
    EXPECT_EQ(reread->GetLastLoginPassword(), c.savesPassword ? c.password : "") << c.label;
    EXPECT_TRUE(reread->IsAutoconnect()) << c.label;
    EXPECT_TRUE(reread->IsPersistent()) << c.label;
  }
}

TEST_F(ConnectionTest, LoadingTakesWhatTheElementHolds) {
  const std::string host = "<HostId><ipaddress>127.1.0.1</ipaddress><port>3261</port></HostId>";
  const std::string basic = "<HostAuthentication><BasicConnection>1</BasicConnection></HostAuthentication>";
  const struct {
    const char* label;
    std::string children;
    bool autoconnect;
    const char* name;
    const char* password;
  } cases[] = {
      {"Autoconnect yes", host + basic + "<Autoconnect>yes</Autoconnect>", true, "", ""},
      {"Autoconnect true", host + basic + "<Autoconnect>true</Autoconnect>", true, "", ""},
      {"Autoconnect 1", host + basic + "<Autoconnect>1</Autoconnect>", true, "", ""},
      {"Autoconnect 0", host + basic + "<Autoconnect>0</Autoconnect>", false, "", ""},
      {"without HostAuthentication only the server",
       host + "<LastLoginName>root</LastLoginName><Autoconnect>1</Autoconnect>", false, "", ""},
      {"a 0b password whose cipher has a zero byte",
       host + basic + "<LastLoginName>u</LastLoginName><LastLoginPassword>0baACgeQ==</LastLoginPassword>",
       false, "u", "xRay"},
      {"a clear password", host + basic + "<LastLoginPassword>Plain77</LastLoginPassword>",
       false, "", "Plain77"},
      {"an empty stored password", host + basic + "<LastLoginPassword></LastLoginPassword>",
       false, "", ""},
  };
  for (const auto& c : cases) {
    const SharedPtr<Connection> connection =
        LoadedFrom("<connection>" + c.children + "</connection>");
    EXPECT_TRUE(connection->HasHostID()) << c.label;
    EXPECT_EQ(connection->IsAutoconnect(), c.autoconnect) << c.label;
    EXPECT_EQ(connection->GetLastLoginName(), c.name) << c.label;
    EXPECT_EQ(connection->GetLastLoginPassword(), c.password) << c.label;
  }
  EXPECT_FALSE(LoadedFrom("<connection>" + basic + "</connection>")->HasHostID());
}

TEST_F(ConnectionTest, AnUnreadablePasswordIsWrittenBackAsItWasRead) {
  ReplaceInstallationSettings({});
  const std::string stored = EncryptStoredPassword("Secret99", "Tormenik4");
  const SharedPtr<Connection> connection = LoadedFrom(
      "<connection><HostId><ipaddress>127.1.0.1</ipaddress><port>3261</port></HostId>"
      "<HostAuthentication><BasicConnection>1</BasicConnection></HostAuthentication>"
      "<LastLoginName>root</LastLoginName><LastLoginPassword>" + stored +
      "</LastLoginPassword></connection>");
  EXPECT_EQ(connection->GetLastLoginPassword(), "") << "no pass phrase to read it with";
  xml::XmlDocument document;
  EXPECT_EQ(SavedBy(*connection, document).GetChildText("LastLoginPassword", ""), stored);
  connection->SetLastLoginPassword("Fresh1");
  const std::string sealed = SavedBy(*connection, document).GetChildText("LastLoginPassword", "");
  EXPECT_TRUE(os::SecretBox::IsSealed(sealed)) << sealed;
}

TEST_F(ConnectionTest, RepliesFillTheLists) {
  Connection connection(kServer, {}, "root", {}, false);
  connection.SetTargets(Reply(
      "<Target><TargetName>iqn.2026-12.local.lumivane:a</TargetName><DeviceName>img1</DeviceName></Target>"
      "<Target><TargetName>iqn.2026-12.local.lumivane:b</TargetName></Target><Target/>"));
  ASSERT_EQ(connection.GetTargetCount(), 2);
  EXPECT_NE(connection.FindTarget("IQN.2026-12.LOCAL.LUMIVANE:A").Get(), nullptr);
  EXPECT_FALSE(connection.HasTarget("IQN.2026-12.LOCAL.LUMIVANE:A")) << "exact";
  EXPECT_NE(connection.FindTargetByDeviceName("IMG1").Get(), nullptr);
  EXPECT_EQ(connection.GetTargetAt(2), nullptr);
  connection.SetTargets("not xml");
  EXPECT_EQ(connection.GetTargetCount(), 2) << "a reply that does not parse changes nothing";

  connection.SetISNSServers(Reply("<Value>10.0.0.9:3205,nocolon,isns.local:4000</Value>"));
  ASSERT_EQ(connection.GetISNSServers()->size(), 2u);
  EXPECT_EQ(connection.GetISNSServers()->back()->ToText(), "isns.local:4000");

  connection.SetPermissions(Reply(
      "<Permission><Id>1</Id><chapLocalName>all</chapLocalName><chapLocalSecret>secret123456</chapLocalSecret>"
      "</Permission>"
      "<Permission><Id>2</Id><chapLocalName>one</chapLocalName><chapLocalSecret>secret123456</chapLocalSecret>"
      "<target>iqn.2026-12.local.lumivane:b</target></Permission>"
      "<Permission><Id>3</Id><chapLocalName>lost</chapLocalName><chapLocalSecret>secret123456</chapLocalSecret>"
      "<target>iqn.2026-12.local.lumivane:z</target></Permission>"
      "<Permission><Id>4</Id><chapLocalName>half</chapLocalName><chapLocalSecret>secret123456</chapLocalSecret>"
      "<chapPeerName>peer</chapPeerName></Permission>"));
  EXPECT_EQ(connection.GetPermissionCount(), 1);
  EXPECT_TRUE(connection.HasServerPermission("ALL"));
  EXPECT_FALSE(connection.HasServerPermission("half")) << "a peer name without its secret is dropped";
  EXPECT_EQ(connection.FindTarget("iqn.2026-12.local.lumivane:b")->GetPermissionCount(), 1);

  connection.SetState(Connection::kNotConnected);
  EXPECT_EQ(connection.GetTargetCount(), 0) << "a lost connection forgets its targets";
}

TEST_F(ConnectionTest, ControlAuthenticationModes) {
  const auto reply = [](const char* name, const char* value) {
    return std::string("<response><Name>") + name + "</Name><Value>" + value + "</Value></response>";
  };
  const struct {
    const char* label;
    std::vector<std::string> replies;
    int mode;
  } cases[] = {
      {"simple with a login", {reply("CtlAuthMode", "simple"), reply("Login", "admin")}, 1},
      {"simple without a login", {reply("ctlauthmode", "SIMPLE")}, 0},
      {"no mode behaves as simple", {reply("Login", "admin")}, 1},
      {"CHAP with a client name",
       {reply("CtlAuthMode", "chap"), reply("CtlAuthClientName", "c")}, 3},
      {"CHAP without a client name", {reply("CtlAuthMode", "chap"), "broken"}, 2},
  };
  for (const auto& c : cases) {
    Connection connection(kServer, {}, "", {}, true);
    connection.SetControlAuthentication(c.replies);
    EXPECT_EQ(connection.GetControlInterface()->GetAuthMode(), c.mode) << c.label;
  }
  Connection connection(kServer, {}, "", {}, true);
  connection.GetNetworkInterfaces()->SetDefaultListenPort(Reply("<Value>3260</Value>"));
  for (const char* port : {"0", "", "70000"}) {
    connection.SetControlInterface({reply("CtlPort", port)});
    EXPECT_EQ(connection.GetControlInterface()->GetPort().GetPort(), 3261) << port;
  }
  connection.SetControlInterface({reply("CtlInterface", "10.0.0.7"), reply("CtlPort", "3300")});
  EXPECT_EQ(connection.GetControlInterface()->GetPort().GetPort(), 3300);
  EXPECT_EQ(connection.GetControlInterface()->GetAddress().GetValueText(), "10.0.0.7");
}

TEST_F(ConnectionTest, FindNextTargetKeepsItsCursor) {
  Connection connection(kServer, {}, "", {}, true);
  connection.SetTargets(Reply("<Target><TargetName>t1</TargetName></Target>"
                              "<Target><TargetName>t2</TargetName></Target>"));
  const auto onlyFirst = [](const Target& target) { return target.GetName() == "t1"; };
  for (int call = 0; call < 3; ++call) {
    EXPECT_TRUE(connection.FindNextTarget(onlyFirst));
    EXPECT_EQ(connection.GetTargetCursor(), 0);
  }
  EXPECT_FALSE(connection.FindNextTarget([](const Target&) { return false; }));
}

TEST_F(ConnectionTest, TheApplianceModelFollowsTheProduct) {
  ReleaseLumivaneProductsRegistry();
  ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  Connection connection(kServer, {}, "", {}, true);
  connection.SetIdentificationText("200 Lumivane Storage Service v8.0.0.1 (Build 1, , Linux)");
  EXPECT_TRUE(connection.GetProductDescriptor()->IsValid());
  EXPECT_EQ(connection.GetVSAServer().Get(), nullptr);
  const std::string appliance =
      GetLumivaneProductsRegistry().FindProductByName("ZOZ")->GetIdentificationString();
  connection.SetIdentificationText("200 Lumivane Storage Service v8.0.0.1 (Build 1, " + appliance +
                                   ", Linux)");
  EXPECT_NE(connection.GetVSAServer().Get(), nullptr);
  connection.SetIdentificationText("200 Lumivane Storage Service v8.0.0.1 (Build 1, , Linux)");
  EXPECT_EQ(connection.GetVSAServer().Get(), nullptr);
  ReleaseLumivaneProductsRegistry();
}

}  // namespace
