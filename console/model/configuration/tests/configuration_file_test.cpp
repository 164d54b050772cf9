/*
 * Runs ConfigurationManager through whole loads and saves on real files in a per-user folder of
 * the test's own, then checks values, section order, secrets, file modes and leftovers.
 * Connections, groups, clusters and backup servers live in process-wide stores that a load fills,
 * so a second manager proves what the file holds only once those stores have been reset. The usual
 * path is to write a file, load it, save it and compare the text, often followed by a reread.
 * Further tests break the key file, the configuration file or the save itself, and check which
 * file and which values survive.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/backup/model/backup_servers_storage.h"
#include "console/model/clusters_storage.h"
#include "console/model/configuration/options_clusters.h"
#include "console/model/configuration_manager.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/saved_secret.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/services/log_manager.h"
#include "console/services/options/options_application.h"
#include "console/services/options/options_connections.h"
#include "console/services/options/options_history.h"
#include "console/services/options/options_notification.h"
#include "console/services/options/options_view.h"
#include "console/services/options/performance_options.h"
#include "file_testing.h"
#include "foundation/security/installation_settings.h"
#include "platform/os/folders.h"
#include "platform/os/secret_box.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using file_testing::DescribedChild;
using file_testing::Filled;
using file_testing::ReadText;
using file_testing::RootChildren;
using file_testing::WriteText;

// A configuration manager whose per-user folder is a test's own, with the installation's pass
// phrase of connection passwords.
class ConfigurationFileTest : public ::testing::Test {
 protected:
  // The settings go in before a test builds its manager, because the support address and the pass
  // phrase come from them and not from the configuration file. The backup servers' list is dropped
  // because loading only adds to it: servers left by an earlier test would stay listed and be
  // written into this test's file.
  void SetUp() override {
    ReplaceInstallationSettings(InstallationSettings::Parse(
        "ConnectionPasswordPassPhrase=Tormenik4\nSupportAddress=https://help.example/\n"));
    fs::create_directories(home_.ConsoleFolder());
    ReleaseBackupServersStorage();
  }
  // Undoes both process-wide changes, so that the next test in this process starts with neither
  // these settings nor these servers. home_ is still alive here, as members are destroyed after
  // TearDown.
  void TearDown() override {
    ReleaseBackupServersStorage();
    ReplaceInstallationSettings({});
  }

  // ConsoleFolder() ends in a slash, so a name is given without a leading one.
  std::string Path(const std::string& name) const { return home_.ConsoleFolder() + name; }
  void WriteFile(const std::string& name, const std::string& content) {
    WriteText(Path(name), content);
  }
  std::string ReadFile(const std::string& name) { return ReadText(Path(name)); }
  std::string ConfigurationFile() { return ReadFile(ConfigurationManager::kConfigurationFileName); }

  // As a member it is built before SetUp, which already needs its folder, and GoogleTest makes a
  // new fixture for each test, so no test sees the files of another.
  model_testing::ScopedConfigHome home_;
};

// Holds six of the ten sections that a save writes: the connection groups, target groups, clusters
// and storage servers are absent, and the round trip expects them to be added. The window position
// is negative to show that the sign survives, and the default password is in clear to show that
// saving seals it.
const char* const kConfiguration = R"(<?xml version="1.0"?>
<configuration>
  <view><tree width="180"/><window width="1024" height="700" posx="-8" posy="-8" maximize="true"/></view>
  <application><lang name="de-de"/><brevisk commandTimeout="90000"/><allowReplicationManagerForRAM value="1"/>
    </application>
  <connections DefaultLoginName="admin" DefaultPassword="plain-secret"/>
  <history><key name="hosts"><value><![CDATA[10.0.0.5]]></value><value><![CDATA[srv01]]></value></key></history>
  <notification><host name="10.0.0.5:3261"><popup show="1" allevent="1" info="0" warning="1" error="1"/>
    <event lastId="77" lastConnectData="abc"/></host></notification>
  <performance><host name="10.0.0.5:3261"><option PerformancePeriod="1" PerformanceCounter="2"
    PerformanceType="0" isTarget="1" PerformanceDevice="" PerformanceTarget="server"/></host></performance>
</configuration>
)";

TEST_F(ConfigurationFileTest, SectionsRoundTripThroughTheFile) {
  ConfigurationManager manager;
  WriteFile(ConfigurationManager::kConfigurationFileName, kConfiguration);
  manager.LoadConfiguration();
  EXPECT_EQ(manager.GetViewOptions().GetTreeWidth(), 180);
  EXPECT_EQ(manager.GetViewOptions().GetWindowPosX(), -8);
  EXPECT_EQ(manager.GetApplicationOptions().GetLanguage(), "de-de");
  EXPECT_EQ(manager.GetApplicationOptions().GetCommandTimeout(), 90000);
  EXPECT_EQ(manager.GetConnectionsOptions().GetDefaultLoginName(), "admin");
  EXPECT_EQ(manager.GetConnectionsOptions().GetDefaultPassword(), "plain-secret");
  // The history keeps the order of the file: the first value is at the front here, and the second
  // is found at the back after the reread.
  EXPECT_EQ(manager.GetHistoryOptions().GetHistory("hosts")->front(), "10.0.0.5");
  EXPECT_EQ(manager.GetNotificationOptions().GetEventMark("10.0.0.5:3261").lastId, 77);
  EXPECT_EQ(manager.GetPerformanceOptions().GetHostSettings("10.0.0.5:3261").counter, 2);
  EXPECT_EQ(manager.GetApplicationOptions().GetSupportAddress(), "https://help.example/");

  ASSERT_TRUE(manager.SaveConfiguration());
  // The save writes to the new file's name and then renames it over the configuration file, so a
  // finished save leaves nothing under the new name.
  EXPECT_FALSE(fs::exists(Path(ConfigurationManager::kNewConfigurationFileName)));
  const std::string saved = ConfigurationFile();
  const std::vector<std::string> order = {
      "view",     "application",    "connections", "connectionsGroups", "targetGroups",
      "clusters", "storageServers", "history",     "notification",      "performance"};
  // Sections come out in this fixed order, and those without content are written too: the file had
  // six children under its root, the saved one has ten.
  EXPECT_EQ(RootChildren(saved), order) << saved;
  EXPECT_EQ(saved.find("plain-secret"), std::string::npos) << "the password is stored sealed";
  EXPECT_NE(saved.find(os::SecretBox::kSealedPrefix), std::string::npos);
  EXPECT_NE(saved.find("\n  <view>"), std::string::npos) << "the file is indented\n" << saved;

  ConfigurationManager reread;
  // Without the reset, connections and groups from the first load would still be in memory, and
  // the second load would not show what the file alone restores.
  model_testing::ScopedConfigHome::ResetStores();
  reread.LoadConfiguration();
  EXPECT_EQ(reread.GetViewOptions().GetWindowPosY(), -8);
  EXPECT_TRUE(reread.GetViewOptions().IsWindowMaximized());
  EXPECT_EQ(reread.GetConnectionsOptions().GetDefaultPassword(), "plain-secret");
  EXPECT_EQ(reread.GetHistoryOptions().GetHistory("hosts")->back(), "srv01");
  EXPECT_EQ(reread.GetNotificationOptions().GetPopupSettings("10.0.0.5:3261").allevent, 1);
  EXPECT_EQ(reread.GetPerformanceOptions().GetHostSettings("10.0.0.5:3261").period, 1);
  ASSERT_TRUE(reread.SaveConfiguration());
  // Whole texts are compared, so the sealed password must also come out the same in both saves;
  // sealing it to a different text each time would fail here, although the clear value is
  // unchanged.
  EXPECT_EQ(ConfigurationFile(), saved) << "an unchanged configuration is written the same";
  struct stat info {};
  ASSERT_EQ(stat(Path(ConfigurationManager::kConfigurationFileName).c_str(), &info), 0);
  // The mask keeps the nine permission bits and drops the file type that st_mode also carries.
  // 0600 lets the owner read and write, and gives group and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file holds saved logins";
}

// Every element this console keeps, with secrets sealed under the test's key ({name} marks).
const char* const kEveryElement = R"(<?xml version="1.0"?>
<configuration>
  <view><tree width="180"/></view>
  <application><lang name="de-de"/></application>
  <connections DefaultLoginName="admin" DefaultPassword="{default}">
    <connection>
      <HostId><host><![CDATA[srv-a]]></host><ipaddress>127.1.0.1</ipaddress><port>3261</port></HostId>
      <HostAuthentication><LocalName><![CDATA[]]></LocalName>
        <LocalSecret protected="1"><![CDATA[]]></LocalSecret><PeerName><![CDATA[]]></PeerName>
        <PeerSecret protected="1"><![CDATA[]]></PeerSecret><UseSecureChannel><![CDATA[0]]></UseSecureChannel>
        <AnonymousConnection><![CDATA[0]]></AnonymousConnection>
        <BasicConnection><![CDATA[1]]></BasicConnection></HostAuthentication>
      <LastLoginName><![CDATA[root]]></LastLoginName>
      <LastLoginPassword><![CDATA[{login}]]></LastLoginPassword>
      <Autoconnect><![CDATA[1]]></Autoconnect>
      <serverID><productID><![CDATA[Ferrowyn]]></productID><versionMajor><![CDATA[8]]></versionMajor>
        <versionMinor><![CDATA[0]]></versionMinor><build><![CDATA[Build 1]]></build>
        <versionInfo><![CDATA[]]></versionInfo><platform><![CDATA[Linux]]></platform></serverID>
    </connection>
    <connection>
      <HostId><host><![CDATA[]]></host><ipaddress>127.1.0.2</ipaddress><port>3261</port></HostId>
      <HostAuthentication><LocalName><![CDATA[chapuser]]></LocalName>
        <LocalSecret protected="1"><![CDATA[{local}]]></LocalSecret><PeerName><![CDATA[peer]]></PeerName>
        <PeerSecret protected="1"><![CDATA[{peer}]]></PeerSecret>
        <UseSecureChannel><![CDATA[1]]></UseSecureChannel>
        <AnonymousConnection><![CDATA[0]]></AnonymousConnection>
        <BasicConnection><![CDATA[0]]></BasicConnection></HostAuthentication>
      <Autoconnect><![CDATA[0]]></Autoconnect>
      <serverID><productID><![CDATA[NextProduct]]></productID><versionMajor><![CDATA[9]]></versionMajor>
        <versionMinor><![CDATA[1]]></versionMinor><build><![CDATA[Build 7]]></build>
        <versionInfo><![CDATA[]]></versionInfo><platform><![CDATA[Linux]]></platform></serverID>
    </connection>
  </connections>
  <connectionsGroups>
    <connectionsGroup Name="" IsGeneral="true"><HostId><host><![CDATA[srv-a]]></host>
      <ipaddress>127.1.0.1</ipaddress><port>3261</port></HostId></connectionsGroup>
    <connectionsGroup Name="Lab" IsGeneral="false"><HostId><host><![CDATA[]]></host>
      <ipaddress>127.1.0.2</ipaddress><port>3261</port></HostId></connectionsGroup>
  </connectionsGroups>
  <targetGroups>
    <hosts><host Name="127.1.0.2:3261">
      <group Name="" IsGeneral="true" GroupID="1" Description="">
        <targets><targetsIQN><![CDATA[iqn.2026-12.local.lumivane:one]]></targetsIQN></targets></group>
      <group Name="Backup" IsGeneral="false" GroupID="2" Description="nightly">
        <targets><targetsIQN><![CDATA[iqn.2026-12.local.lumivane:two]]></targetsIQN></targets></group>
    </host></hosts>
    <registeredGroup><group><name><![CDATA[]]></name><description><![CDATA[]]></description></group></registeredGroup>
  </targetGroups>
  <clusters>
    <cluster name="east" GUID="0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0" settingsVersion="7">
      <clusterSync><![CDATA[10.0.0.0,10.1.0.0]]></clusterSync>
      <clusterHeartbeat><![CDATA[10.2.0.0]]></clusterHeartbeat>
      <clusterNodes>
        <connection>
          <HostId><host><![CDATA[srv-a]]></host><ipaddress>127.1.0.1</ipaddress><port>3261</port></HostId>
          <HostAuthentication><LocalName><![CDATA[]]></LocalName>
            <LocalSecret protected="1"><![CDATA[]]></LocalSecret><PeerName><![CDATA[]]></PeerName>
            <PeerSecret protected="1"><![CDATA[]]></PeerSecret>
            <UseSecureChannel><![CDATA[0]]></UseSecureChannel>
            <AnonymousConnection><![CDATA[0]]></AnonymousConnection>
            <BasicConnection><![CDATA[1]]></BasicConnection></HostAuthentication>
          <LastLoginName><![CDATA[root]]></LastLoginName>
          <LastLoginPassword><![CDATA[{login}]]></LastLoginPassword>
          <Autoconnect><![CDATA[1]]></Autoconnect>
          <serverID><productID><![CDATA[Ferrowyn]]></productID><versionMajor><![CDATA[8]]></versionMajor>
            <versionMinor><![CDATA[0]]></versionMinor><build><![CDATA[Build 1]]></build>
            <versionInfo><![CDATA[]]></versionInfo><platform><![CDATA[Linux]]></platform></serverID>
        </connection>
      </clusterNodes>
    </cluster>
  </clusters>
  <storageServers>
    <storageServer>
      <HostId><host><![CDATA[backup1]]></host><ipaddress>127.1.0.9</ipaddress><port>3266</port></HostId>
      <LastLoginName><![CDATA[operator]]></LastLoginName>
      <LastLoginPassword><![CDATA[{backup}]]></LastLoginPassword>
      <showSPWarning><![CDATA[0]]></showSPWarning>
      <Autoconnect><![CDATA[1]]></Autoconnect>
    </storageServer>
  </storageServers>
  <history><key name="hosts"><value><![CDATA[10.0.0.5]]></value></key></history>
  <wizards><lastPage id="3"/></wizards>
  <notification/>
  <performance/>
  <laterSection version="2"><item>kept</item></laterSection>
</configuration>
)";

TEST_F(ConfigurationFileTest, EveryElementIsWrittenBackInItsOrder) {
  // The secrets are sealed while the test runs, because the key file lies in the test's own folder
  // and a text fixed in the source could not match it. The login mark stands twice in the file, in
  // the first connection and in the cluster's node, and both places get the same sealed text, as
  // they describe one server.
  const std::string file = Filled(kEveryElement, {
      {"default", SavedSecret::GetStoredTextOfClear("DefaultPw1")},
      {"login", SavedSecret::GetStoredTextOfClear("LoginPw2")},
      {"local", SavedSecret::GetStoredTextOfClear("LocalChap3")},
      {"peer", SavedSecret::GetStoredTextOfClear("PeerChap4")},
      {"backup", SavedSecret::GetStoredTextOfClear("BackupPw5")},
  });
  WriteFile(ConfigurationManager::kConfigurationFileName, file);
  ConfigurationManager manager;
  manager.LoadConfiguration();

  ConnectionsStorage& store = GetConnectionsStorage();
  ASSERT_EQ(store.GetCount(), 2);
  const SharedPtr<Connection> first = store.GetConnectionAt(0);
  const SharedPtr<Connection> second = store.GetConnectionAt(1);
  EXPECT_EQ(first->GetLastLoginName(), "root");
  EXPECT_EQ(first->GetLastLoginPassword(), "LoginPw2");
  EXPECT_TRUE(first->IsAutoconnect());
  // The second connection names both a local and a peer side and has BasicConnection 0, which
  // loads as mutual CHAP; the first leaves both names empty and has BasicConnection 1.
  EXPECT_EQ(second->GetAuthentication()->GetType(), ServerAuthentication::kMutualChap);
  EXPECT_EQ(second->GetAuthentication()->GetCHAPDescriptor().GetLocalSecret(), "LocalChap3");
  EXPECT_EQ(second->GetAuthentication()->GetCHAPDescriptor().GetPeerSecret(), "PeerChap4");
  EXPECT_EQ(manager.GetConnectionsOptions().GetDefaultPassword(), "DefaultPw1");
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  ASSERT_EQ(groups.GetServerGroups().size(), 2u);
  // Pointers are compared, not addresses: a group must refer to the very connection object in the
  // store. A group holding an equal copy would miss later changes to the connection, such as a new
  // password.
  EXPECT_EQ(groups.GetGroupConnections(groups.GetGeneralGroup())->front().Get(), first.Get());
  EXPECT_EQ(groups.GetGroupConnections(groups.GetServerGroupAt(1))->front().Get(), second.Get());
  // Target groups are looked up by the server's address and port joined with a colon, the form of
  // the host's Name attribute. The two found are the general group and "Backup".
  EXPECT_EQ(groups.GetTargetGroups("127.1.0.2:3261")->size(), 2u);
  const SharedPtr<Cluster> cluster = GetClustersStorage().FindClusterByGUID(
      "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  ASSERT_NE(cluster.Get(), nullptr);
  EXPECT_EQ(cluster->GetSettingsVersion(), 7u);
  EXPECT_EQ(cluster->GetNode(0).Get(), first.Get()) << "a node is the store's connection";
  // The server is found by its host name, although its entry also carries an IP address.
  const SharedPtr<BackupServer> backup = GetBackupServersStorage().FindServerByAddress("backup1");
  ASSERT_NE(backup.Get(), nullptr);
  EXPECT_EQ(backup->GetLastLoginPassword(), "BackupPw5");
  EXPECT_TRUE(backup->IsAutoconnect());

  ASSERT_TRUE(manager.SaveConfiguration());
  const std::string saved = ConfigurationFile();
  // Twelve sections this time: "wizards" and "laterSection" are not among the ten that the console
  // writes by itself, yet both are carried over from the loaded file. Each also keeps its place,
  // "wizards" between "history" and "notification" and "laterSection" at the end.
  const std::vector<std::string> order = {
      "view",    "application", "connections",  "connectionsGroups", "targetGroups",
      "clusters", "storageServers", "history", "wizards", "notification", "performance",
      "laterSection"};
  EXPECT_EQ(RootChildren(saved), order);
  // The view, application, notification and performance sections are checked for their place only;
  // the eight listed here must match in content. That includes the sealed texts, so a secret that
  // has not changed is written back exactly as it was read.
  for (const char* element : {"connections", "connectionsGroups", "targetGroups", "clusters",
                              "storageServers", "history", "wizards", "laterSection"}) {
    // Guards the comparison below: if an element were not found in the input, two empty
    // descriptions would be equal and the check would pass without comparing anything.
    ASSERT_NE(DescribedChild(file, element), "") << element;
    EXPECT_EQ(DescribedChild(saved, element), DescribedChild(file, element)) << element;
  }
}

// Covers the two older forms side by side: login passwords with the "0b" prefix, and CHAP secrets
// whose elements lack the protected attribute and are therefore taken as clear text. Reading
// accepts both, and the first save replaces both with sealed texts.
TEST_F(ConfigurationFileTest, OlderSecretsAreReadAndTheNextSaveSealsThem) {
  // "0b" texts of the stored-password vectors, and CHAP secrets in clear.
  WriteFile(ConfigurationManager::kConfigurationFileName, R"(<configuration>
  <connections DefaultLoginName="root" DefaultPassword="0bcQ==">
    <connection>
      <HostId><host>srv-a</host><ipaddress>127.1.0.1</ipaddress><port>3261</port></HostId>
      <HostAuthentication><BasicConnection>1</BasicConnection></HostAuthentication>
      <LastLoginName>root</LastLoginName><LastLoginPassword>0bQDOyc1SMneDU</LastLoginPassword>
    </connection>
    <connection>
      <HostId><ipaddress>127.1.0.2</ipaddress><port>3261</port></HostId>
      <HostAuthentication><LocalName>chapuser</LocalName><LocalSecret>ClearLocal12</LocalSecret>
        <PeerName>peer</PeerName><PeerSecret>ClearPeer34</PeerSecret></HostAuthentication>
    </connection>
  </connections>
</configuration>)");
  ConfigurationManager manager;
  manager.LoadConfiguration();
  ConnectionsStorage& store = GetConnectionsStorage();
  ASSERT_EQ(store.GetCount(), 2);
  EXPECT_EQ(manager.GetConnectionsOptions().GetDefaultPassword(), "a");
  EXPECT_EQ(store.GetConnectionAt(0)->GetLastLoginPassword(), "Passw0rd!");
  const CHAPAuthenticationDescriptor& chap =
      store.GetConnectionAt(1)->GetAuthentication()->GetCHAPDescriptor();
  EXPECT_EQ(chap.GetLocalSecret(), "ClearLocal12");
  EXPECT_EQ(chap.GetPeerSecret(), "ClearPeer34");

  ASSERT_TRUE(manager.SaveConfiguration());
  const std::string saved = ConfigurationFile();
  // Looks for the old stored forms as well as the clear values, since a save that copied the "0b"
  // texts through would hide the clear passwords and still not have sealed them.
  for (const char* plain : {"0bcQ==", "0bQDOyc1SMneDU", "Passw0rd!", "ClearLocal12", "ClearPeer34"}) {
    EXPECT_EQ(saved.find(plain), std::string::npos) << plain << " in\n" << saved;
  }
  struct stat info {};
  // The key file must exist by now, as the save has sealed secrets with it. It gets the same
  // owner-only mode as the configuration file, because whoever reads both can open the secrets.
  ASSERT_EQ(stat(SavedSecret::KeyFilePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(SavedSecret::KeyFilePath(), Path("secrets.key"));

  // The stores are emptied so that the values below can come only from the sealed texts in the
  // file, opened with the key file that the first manager's run left behind.
  model_testing::ScopedConfigHome::ResetStores();
  ConfigurationManager reread;
  reread.LoadConfiguration();
  EXPECT_EQ(reread.GetConnectionsOptions().GetDefaultPassword(), "a");
  EXPECT_EQ(GetConnectionsStorage().GetConnectionAt(0)->GetLastLoginPassword(), "Passw0rd!");
  EXPECT_EQ(GetConnectionsStorage()
                .GetConnectionAt(1)->GetAuthentication()->GetCHAPDescriptor().GetPeerSecret(),
            "ClearPeer34");
}

// The bad key file is written before anything is loaded or saved, so no usable key is met at any
// point. The test then separates two cases: a secret that is unchanged since loading, and one that
// was set afterwards.
TEST_F(ConfigurationFileTest, AKeyFileThatCannotBeReadLosesNoSecret) {
  WriteFile("secrets.key", "not a key");
  const std::string file = R"(<configuration>
  <connections DefaultPassword="0bcQ==">
    <connection>
      <HostId><ipaddress>127.1.0.1</ipaddress><port>3261</port></HostId>
      <HostAuthentication><BasicConnection>1</BasicConnection></HostAuthentication>
      <LastLoginName>root</LastLoginName><LastLoginPassword>0bQDOyc1SMneDU</LastLoginPassword>
    </connection>
  </connections>
</configuration>)";
  WriteFile(ConfigurationManager::kConfigurationFileName, file);
  ConfigurationManager manager;
  manager.LoadConfiguration();
  // The "0b" form is still readable here, so reading it does not depend on the key file.
  EXPECT_EQ(GetConnectionsStorage().GetConnectionAt(0)->GetLastLoginPassword(), "Passw0rd!");
  ASSERT_TRUE(manager.SaveConfiguration());
  // Without a key, unchanged secrets stay as they were read.
  const std::string saved = ConfigurationFile();
  // Compare the test of older secrets, where the same texts were replaced on saving: there a key
  // was at hand. Here the stored text is the only form that can be written without losing the
  // password or exposing it.
  EXPECT_NE(saved.find(R"(DefaultPassword="0bcQ==")"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<LastLoginPassword>0bQDOyc1SMneDU<"), std::string::npos) << saved;
  // A newly set password has no earlier stored text to fall back on. The save must still succeed,
  // and the clear value must not reach the file.
  GetConnectionsStorage().GetConnectionAt(0)->SetLastLoginPassword("Fresh1");
  ASSERT_TRUE(manager.SaveConfiguration());
  EXPECT_EQ(ConfigurationFile().find("Fresh1"), std::string::npos) << "never in clear";
}

// Only the new file exists here, with no configuration file beside it. Loading must then read it
// and also give it the configuration file's name, so that later loads find it in the usual place.
// When both files exist, the older one wins, as the test of the killed save shows.
TEST_F(ConfigurationFileTest, TheNewFileOfAnInterruptedSaveIsTakenUp) {
  ConfigurationManager manager;
  WriteFile(ConfigurationManager::kNewConfigurationFileName, kConfiguration);
  manager.LoadConfiguration();
  EXPECT_EQ(manager.GetApplicationOptions().GetLanguage(), "de-de");
  EXPECT_TRUE(fs::exists(Path(ConfigurationManager::kConfigurationFileName)));
  EXPECT_FALSE(fs::exists(Path(ConfigurationManager::kNewConfigurationFileName)));
}

TEST_F(ConfigurationFileTest, MissingOrBrokenFilesLeaveTheDefaults) {
  // No file has been written yet, so this load meets an empty folder and the values are the
  // built-in defaults.
  ConfigurationManager fresh;
  fresh.LoadConfiguration();
  EXPECT_EQ(fresh.GetApplicationOptions().GetLanguage(), "en-us");
  EXPECT_EQ(fresh.GetViewOptions().GetTreeWidth(), 100);

  test_support::TemporaryFolder logs("configuration-log");
  // The log is opened only after the load with no file, so the count at the end covers the broken
  // file alone.
  GetLogManager().Open("lvconsolelog.log", logs.path() + "/", false);
  // The tree width stands before the point where the XML breaks off. Expecting 100 and not 180
  // below shows that a file that fails to parse is rejected whole, and that the part before the
  // fault is not applied.
  WriteFile(ConfigurationManager::kConfigurationFileName,
            R"(<configuration><view><tree width="180"/><connections>)");
  ConfigurationManager broken;
  broken.LoadConfiguration();
  // Lets go of the log before its file is read further down, and before the save, which therefore
  // adds nothing to the counted text.
  ReleaseLogManager();
  EXPECT_EQ(broken.GetViewOptions().GetTreeWidth(), 100);
  EXPECT_EQ(GetConnectionsStorage().GetCount(), 0);
  EXPECT_EQ(ReadFile(ConfigurationManager::kUnreadableConfigurationFileName),
            R"(<configuration><view><tree width="180"/><connections>)")
      << "the unreadable file is put aside, where no save overwrites it";
  ASSERT_TRUE(broken.SaveConfiguration());
  const std::string log = ReadText(logs.Path("lvconsolelog.log"));
  std::size_t failures = 0;
  // Each search starts one character after the last hit, so the same hit is not found again. With
  // hits at 10 and 90 the searches start at 0, 11 and 91, the last finds nothing, and the count is
  // 2.
  for (std::size_t at = log.find("LoadConfiguration FAILED! Reason="); at != std::string::npos;
       at = log.find("LoadConfiguration FAILED! Reason=", at + 1)) {
    ++failures;
  }
  EXPECT_EQ(failures, 1u) << log;
}

TEST_F(ConfigurationFileTest, AFailedSaveLeavesTheFileWhole) {
  WriteFile(ConfigurationManager::kConfigurationFileName, kConfiguration);
  ConfigurationManager manager;
  manager.LoadConfiguration();
  // This first save brings the file into the form the manager writes, so the text kept in "before"
  // is a complete saved file and not the handwritten input.
  ASSERT_TRUE(manager.SaveConfiguration());
  const std::string before = ConfigurationFile();
  // A folder under the new file's name makes it impossible to open that file for writing, whatever
  // rights the user running the test has; taking away write permission would not stop root.
  fs::create_directory(Path(ConfigurationManager::kNewConfigurationFileName));
  EXPECT_FALSE(manager.SaveConfiguration()) << "a folder stands where the new file goes";
  EXPECT_EQ(ConfigurationFile(), before);
  // fs::remove deletes a folder only when it is empty, which holds as the failed save could put
  // nothing into it.
  fs::remove(Path(ConfigurationManager::kNewConfigurationFileName));
  ConfigurationManager reread;
  model_testing::ScopedConfigHome::ResetStores();
  reread.LoadConfiguration();
  EXPECT_EQ(reread.GetApplicationOptions().GetLanguage(), "de-de");
}

TEST_F(ConfigurationFileTest, ASaveKilledBeforeTheRenameLeavesWholeFiles) {
  WriteFile(ConfigurationManager::kConfigurationFileName, kConfiguration);
  ConfigurationManager manager;
  manager.LoadConfiguration();
  ASSERT_TRUE(manager.SaveConfiguration());
  const std::string before = ConfigurationFile();
  manager.GetApplicationOptions().SetLanguage("fr-fr");
  // The hook runs inside SaveConfiguration once the new file is written and before it is renamed.
  // It is set before the fork so that the child inherits it. The parent's manager carries it too,
  // so the parent must not save with this manager again: that would end the whole test program
  // with status 0.
  manager.SetSaveInterruption([] { _exit(0); });
  // The child gets a copy of the memory but shares the files on disk, so the parent can examine
  // what the killed save left behind. Since the child leaves through _exit, it runs neither
  // TearDown nor the destructor of home_, and it does not print buffered test output a second
  // time.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    manager.SaveConfiguration();
    // Reached only if the save returns, which means the hook did not run; status 1 then fails the
    // check on the exit status.
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WEXITSTATUS has a meaning only when WIFEXITED is true, so a child ended by a signal fails at
  // the first half.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stopped before the rename";
  EXPECT_EQ(ConfigurationFile(), before);
  const std::string written = ReadFile(ConfigurationManager::kNewConfigurationFileName);
  EXPECT_NE(written.find("fr-fr"), std::string::npos);
  // "performance" is the last section in the saving order, so finding it at the end shows that the
  // new file was completed before the child stopped.
  EXPECT_EQ(RootChildren(written).back(), "performance") << "the new file is whole";

  ConfigurationManager reread;
  model_testing::ScopedConfigHome::ResetStores();
  reread.LoadConfiguration();
  // Both files are whole now, the old one with "de-de" and the new one with "fr-fr". Loading
  // prefers the old one, so the change from the save that did not finish is not taken over.
  EXPECT_EQ(reread.GetApplicationOptions().GetLanguage(), "de-de") << "the old file is read";
}

// Checks two roots: styles, localizations, plugins and help come from the installed data folder,
// while both log folders lie in the user's own folder. The data folder comes without a closing
// slash, unlike ConsoleFolder() and GetApplicationFolder().
TEST_F(ConfigurationFileTest, ProgramFilesLieInTheInstalledDataFolder) {
  const ConfigurationManager manager;
  const std::string data = os::InstalledDataFolder();
  EXPECT_EQ(manager.GetStylesFolder(), data + "/Styles/");
  EXPECT_EQ(manager.GetLocalizationsFolder(), data + "/Localizations/");
  EXPECT_EQ(manager.GetPluginsFolder(), data + "/Plugins/");
  EXPECT_EQ(manager.GetHelpFolder(), data + "/Help/");
  EXPECT_EQ(manager.GetLogsFolder(), home_.ConsoleFolder() + "Logs/");
  EXPECT_EQ(manager.GetConsoleLogFolder(), home_.ConsoleFolder() + "consolelogs/");
  EXPECT_EQ(ConfigurationManager::GetHelpFileName(), "Lumivane0409.chm");
  EXPECT_EQ(ConfigurationManager::GetBackupPluginHelpFile(), "BackupPluginHelp.chm");
  const std::string program = manager.GetApplicationFolder();
  EXPECT_EQ(manager.GetPellucorPath(), program + "Pellucor/Pellucor.exe");
  EXPECT_EQ(manager.GetBrindlemoorPath(), program + "Brindlemoor/Brindlemoor.exe");
  EXPECT_EQ(manager.GetQuorvelPath(), program + "Quorvel/QuorvelWizard.exe");
  EXPECT_EQ(manager.GetBackupInstallerPath(true), program + "Lumivane_Hyper_V_Backup_x86.msi");
  EXPECT_EQ(manager.GetBackupInstallerPath(false), program + "Lumivane_Hyper_V_Backup_x64.msi");
  // Neither the tool nor the installer lies beside the test program, so both checks take their
  // failing path; the second one also calls the log manager, without a log having been opened in
  // this test.
  EXPECT_FALSE(manager.IsPellucorInstalled());
  EXPECT_FALSE(manager.IsOrbenilInstallerExist(false));
}

}  // namespace
