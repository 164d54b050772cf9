// Backup servers and ESX servers saved in and loaded from the console's real configuration file,
// with their stored passwords.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "build_tree_paths.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/model/configuration_manager.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/scoped_config_home.h"
#include "foundation/security/installation_settings.h"
#include "foundation/security/stored_password.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/os/secret_box.h"
#include "server_fixtures.h"

namespace {

using namespace backup_fixtures;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string HostIdXml(const std::string& host, const std::string& address) {
  return "<HostId><host><![CDATA[" + host + "]]></host><ipaddress>" + address +
         "</ipaddress><port>3266</port></HostId>";
}

// The configuration manager on a test's own configuration folder, with the pass phrases the
// console ships.
class BackupModelPersistence : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseEnglish();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  }
  void SetUp() override {
    ReplaceInstallationSettings(
        InstallationSettings::ReadFile(LUMIVANE_BINARY_DIR "/share/lumivane/console.settings"));
    std::filesystem::create_directories(home_.ConsoleFolder());
    ReleaseBackupServersStorage();
  }
  void TearDown() override {
    ReleaseBackupServersStorage();
    ReplaceInstallationSettings({});
  }

  std::string Path() const { return home_.ConsoleFolder() + ConfigurationManager::kConfigurationFileName; }
  // Writes a configuration whose "storageServers" section holds `servers` and loads it.
  void LoadServers(const std::string& servers) {
    WriteFile(Path(), "<?xml version=\"1.0\"?>\n<configuration><storageServers>" + servers +
                          "</storageServers></configuration>\n");
    ConfigurationManager manager;
    manager.LoadConfiguration();
  }
  // Saves the configuration and returns the file.
  std::string Save() {
    ConfigurationManager manager;
    EXPECT_TRUE(manager.SaveConfiguration());
    return ReadFile(Path());
  }
  // Saves, forgets every server and loads the file again.
  void SaveAndReload() {
    Save();
    ReleaseBackupServersStorage();
    ConfigurationManager manager;
    manager.LoadConfiguration();
  }
  static SharedPtr<BackupServer> Listed(int index) { return GetBackupServersStorage().GetServer(index); }

  model_testing::ScopedConfigHome home_;
};

TEST_F(BackupModelPersistence, ANewServerIsSavedWithItsDefaults) {
  GetBackupServersStorage().AddServer(SharedPtr<BackupServer>(new BackupServer(HostID("backup1", "10.9.0.1", "3266"))));
  const std::string saved = Save();
  EXPECT_NE(saved.find("<showSPWarning><![CDATA[1]]></showSPWarning>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<Autoconnect><![CDATA[0]]></Autoconnect>"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("LastLoginPassword"), std::string::npos) << "no password child unless saved";
  EXPECT_EQ(saved.find("<serverID>"), std::string::npos) << "no product before the server named it";

  ReleaseBackupServersStorage();
  ConfigurationManager manager;
  manager.LoadConfiguration();
  ASSERT_EQ(GetBackupServersStorage().GetCount(), 1);
  EXPECT_TRUE(Listed(0)->IsShowStoragePoolWarning());
  EXPECT_FALSE(Listed(0)->IsPasswordSaved());
  EXPECT_EQ(Listed(0)->GetLastLoginPassword(), "");
}

TEST_F(BackupModelPersistence, MissingChildrenReadAsFalseAndTheBareBackupProduct) {
  LoadServers("<storageServer>" + HostIdXml("backup1", "10.9.0.1") + "</storageServer>");
  ASSERT_EQ(GetBackupServersStorage().GetCount(), 1);
  const SharedPtr<BackupServer> server = Listed(0);
  EXPECT_FALSE(server->IsShowStoragePoolWarning()) << "missing reads as false, unlike a new server";
  EXPECT_FALSE(server->IsAutoconnect());
  EXPECT_EQ(server->GetLastLoginName(), "");
  EXPECT_EQ(server->GetLastLoginPassword(), "") << "never the files' marker";
  EXPECT_FALSE(server->IsPasswordSaved());
  const SharedPtr<LumivaneProductDescriptor> product = server->GetProductDescriptor();
  ASSERT_NE(product->GetProductInfo().Get(), nullptr);
  EXPECT_EQ(product->GetProductName(), LumivaneProductDescriptor::ParseIdentification("Quarlen")->GetProductName());
  EXPECT_NE(product->GetProductName(), LumivaneProductDescriptor::ParseIdentification("")->GetProductName());
}

// The console reads its configuration before its product catalogue: the products are bound
// once the catalogue is there.
TEST_F(BackupModelPersistence, ProductsReadBeforeTheCatalogueAreBoundAfterIt) {
  ReleaseLumivaneProductsRegistry();
  LoadServers("<storageServer>" + HostIdXml("backup1", "10.9.0.1") + "</storageServer>"
              "<storageServer>" + HostIdXml("backup2", "10.9.0.2") +
              "<serverID><productID>Ferrowyn</productID><versionMajor>8</versionMajor></serverID>"
              "</storageServer>");
  ASSERT_EQ(GetBackupServersStorage().GetCount(), 2);
  EXPECT_EQ(Listed(0)->GetProductDescriptor()->GetProductInfo().Get(), nullptr);
  ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  GetBackupServersStorage().RefreshProductInfo();
  const std::string backup = LumivaneProductDescriptor::ParseIdentification("Quarlen")->GetProductName();
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(Listed(0)->GetProductDescriptor()->GetProductName(), backup);
  EXPECT_EQ(Listed(1)->GetProductDescriptor()->GetProductName(), "Ferrowyn");
  EXPECT_EQ(Listed(1)->GetProductDescriptor()->GetVersionMajor(), 8);
  EXPECT_NE(Save().find("<productID><![CDATA[" + backup + "]]></productID>"), std::string::npos);
}

TEST_F(BackupModelPersistence, ServersWithoutIdentityOrWithADuplicateOneAreDropped) {
  LoadServers("<storageServer>" + HostIdXml("backup1", "10.9.0.1") +
              "<LastLoginName>first</LastLoginName></storageServer>"
              "<storageServer><LastLoginName>nobody</LastLoginName></storageServer>"
              "<storageServer>" + HostIdXml("BACKUP1", "10.9.0.1") +
              "<LastLoginName>second</LastLoginName></storageServer>"
              "<storageServer>" + HostIdXml("backup2", "10.9.0.2") + "</storageServer>"
              "<other/>");
  ASSERT_EQ(GetBackupServersStorage().GetCount(), 2);
  EXPECT_EQ(Listed(0)->GetLastLoginName(), "first");
  EXPECT_EQ(Listed(1)->GetHostID().GetHostName(), "backup2");
  // A second load adds only what the list lacks.
  ConfigurationManager again;
  again.LoadConfiguration();
  EXPECT_EQ(GetBackupServersStorage().GetCount(), 2);
}

TEST_F(BackupModelPersistence, ZeroBPasswordsAreReadWithTheirKindsPassPhraseAndSavedSealed) {
  const std::string stored = EncryptStoredPassword("BackupPw1", "Velashor8");
  ASSERT_EQ(stored.rfind("0b", 0), 0u);
  LoadServers("<storageServer>" + HostIdXml("backup1", "10.9.0.1") +
              "<LastLoginName><![CDATA[operator]]></LastLoginName><LastLoginPassword><![CDATA[" +
              stored + "]]></LastLoginPassword><showSPWarning>1</showSPWarning>"
              "<Autoconnect>yes</Autoconnect></storageServer>");
  ASSERT_EQ(GetBackupServersStorage().GetCount(), 1);
  EXPECT_EQ(Listed(0)->GetLastLoginPassword(), "BackupPw1");
  EXPECT_TRUE(Listed(0)->IsPasswordSaved());
  EXPECT_TRUE(Listed(0)->IsShowStoragePoolWarning());
  EXPECT_TRUE(Listed(0)->IsAutoconnect());

  const std::string saved = Save();
  EXPECT_EQ(saved.find(stored), std::string::npos) << "saved sealed, not in the old form";
  EXPECT_EQ(saved.find("BackupPw1"), std::string::npos);
  EXPECT_NE(saved.find(std::string("<LastLoginPassword><![CDATA[").append(os::SecretBox::kSealedPrefix)),
            std::string::npos) << saved;
  SaveAndReload();
  EXPECT_EQ(Listed(0)->GetLastLoginPassword(), "BackupPw1");
  EXPECT_EQ(Listed(0)->GetLastLoginName(), "operator");

  // The connection pass phrase does not read a backup server's text.
  LoadServers("<storageServer>" + HostIdXml("backup2", "10.9.0.2") + "<LastLoginPassword>" +
              EncryptStoredPassword("BackupPw1", "Tormenik4") + "</LastLoginPassword></storageServer>");
  EXPECT_NE(GetBackupServersStorage().FindServerByAddress("10.9.0.2")->GetLastLoginPassword(), "BackupPw1");
}

TEST_F(BackupModelPersistence, EsxPasswordsAreReadWithTheirOwnPassPhraseAndSavedSealed) {
  const std::string stored = EncryptStoredPassword("EsxPw2", "Quendrix5");
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml("<servers><ESXServer>" + HostIdXml("esx1", "10.0.0.5") +
                               "<login><![CDATA[root]]></login><password>" + stored +
                               "</password></ESXServer><ESXServer><login>x</login></ESXServer></servers>"));
  ESXServer esx;
  ASSERT_TRUE(esx.Load(document.GetRoot().GetChild("ESXServer[1]")));
  EXPECT_EQ(esx.GetLogin(), "root");
  EXPECT_EQ(esx.GetPassword(), "EsxPw2");
  EXPECT_TRUE(esx.IsPasswordSaved());
  EXPECT_EQ(esx.GetHostName(), "esx1");
  ESXServer nameless;
  EXPECT_FALSE(nameless.Load(document.GetRoot().GetChild("ESXServer[2]")));
  EXPECT_EQ(nameless.GetLogin(), "") << "nothing is read without an identity";

  // Saved into a real file and read back from it.
  const std::string path = home_.ConsoleFolder() + "esx.xml";
  xml::XmlDocument out;
  out.Create("servers");
  ASSERT_TRUE(esx.Save(out.GetRoot()));
  ASSERT_TRUE(out.Save(path));
  const std::string file = ReadFile(path);
  EXPECT_EQ(file.find(stored), std::string::npos) << file;
  EXPECT_EQ(file.find("EsxPw2"), std::string::npos) << file;
  xml::XmlDocument in;
  in.Create();
  ASSERT_TRUE(in.Load(path));
  ESXServer reread;
  ASSERT_TRUE(reread.Load(in.GetRoot().GetChild(ESXServer::kElementName)));
  EXPECT_EQ(reread.GetPassword(), "EsxPw2");
  EXPECT_TRUE(reread.GetHostID().IsEqual(esx.GetHostID()));

  // Not saved: no password child, and reading it back gives no password.
  reread.SetPasswordSaved(false);
  xml::XmlDocument unsaved;
  unsaved.Create("servers");
  reread.Save(unsaved.GetRoot());
  EXPECT_FALSE(unsaved.GetRoot().GetChild("ESXServer/password").IsValid());
  ESXServer withoutPassword;
  withoutPassword.Load(unsaved.GetRoot().GetChild(ESXServer::kElementName));
  EXPECT_EQ(withoutPassword.GetPassword(), "");
  EXPECT_FALSE(withoutPassword.IsPasswordSaved());
  // An empty identity is written all the same.
  xml::XmlDocument empty;
  empty.Create("servers");
  ESXServer().Save(empty.GetRoot());
  EXPECT_TRUE(empty.GetRoot().GetChild("ESXServer/HostId").IsValid());
}

TEST_F(BackupModelPersistence, ATestsOwnPassPhraseReadsTheTextsItMade) {
  ReplaceInstallationSettings(InstallationSettings::Parse(
      "BackupServerPasswordPassPhrase=OwnPhrase3\nEsxHostPasswordPassPhrase=OwnPhrase4\n"));
  LoadServers("<storageServer>" + HostIdXml("backup1", "10.9.0.1") + "<LastLoginPassword>" +
              EncryptStoredPassword("Mine5", "OwnPhrase3") + "</LastLoginPassword></storageServer>");
  EXPECT_EQ(Listed(0)->GetLastLoginPassword(), "Mine5");
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml("<ESXServer>" + HostIdXml("esx1", "10.0.0.5") + "<password>" +
                               EncryptStoredPassword("Mine6", "OwnPhrase4") + "</password></ESXServer>"));
  ESXServer esx;
  esx.Load(document.GetRoot());
  EXPECT_EQ(esx.GetPassword(), "Mine6");
}

// A text that cannot be turned back is an empty password, still saved, written back unchanged;
// the "-1" marker is no password at all.
TEST_F(BackupModelPersistence, UnreadablePasswordsAreKeptAndTheMarkerIsNoPassword) {
  const std::string unreadable = std::string(os::SecretBox::kSealedPrefix).append("AAAAnotsealedhere");
  LoadServers("<storageServer>" + HostIdXml("backup1", "10.9.0.1") + "<LastLoginPassword>" +
              unreadable + "</LastLoginPassword></storageServer>"
              "<storageServer>" + HostIdXml("backup2", "10.9.0.2") +
              "<LastLoginPassword>-1</LastLoginPassword></storageServer>");
  ASSERT_EQ(GetBackupServersStorage().GetCount(), 2);
  EXPECT_EQ(Listed(0)->GetLastLoginPassword(), "");
  EXPECT_TRUE(Listed(0)->IsPasswordSaved());
  EXPECT_EQ(Listed(1)->GetLastLoginPassword(), "");
  EXPECT_FALSE(Listed(1)->IsPasswordSaved());
  const std::string saved = Save();
  EXPECT_NE(saved.find("<LastLoginPassword><![CDATA[" + unreadable + "]]></LastLoginPassword>"),
            std::string::npos) << saved;
  EXPECT_EQ(saved.find("[-1]"), std::string::npos) << "the marker is never saved";

  // Once a new password is set, it replaces the unreadable text.
  Listed(0)->SetLastLogin("operator", "Fresh7");
  SaveAndReload();
  EXPECT_EQ(Listed(0)->GetLastLoginPassword(), "Fresh7");
}

}  // namespace
