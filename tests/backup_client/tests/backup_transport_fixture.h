#pragma once

// The console's backup client bound to the real transport library and talking to
// lumivane-backup-server on a loopback ephemeral port, with the server's inventory written by
// the test into its data folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "build_tree_paths.h"
#include "console/backup/client/brevisk_command_manager.h"
#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/client/transport/lv_ostwain.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_host_resolver.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/sync/critical_section.h"
#include "foundation/sync/critical_section_owner.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace backup_transport_testing {

inline constexpr char kLibrary[] = LUMIVANE_BINARY_DIR "/lib/ostwain.so";
inline constexpr char kServerProgram[] = LUMIVANE_BINARY_DIR "/bin/lumivane-backup-server";

// A server with two agents (11: a Hyper-V host with two machines and an ESX host with one;
// 12: offline), three pools (21 active with two archives, 22 not yet created, 23 offline) and
// the login admin / Secret1.
inline constexpr char kInventory[] =
    "login\tadmin\tSecret1\n"
    "agent\t11\tonline\n"
    "agent\t12\toffline\n"
    "hyperv\t11\tHV1\thv1.local\n"
    "esx\t11\tESX1\t10.0.0.7\n"
    "machine\thv1.local\tweb\n"
    "machine\thv1.local\tdb\n"
    "machine\t10.0.0.7\tvm-esx\n"
    "pool\t21\tonline\t3\tPool A\tC:\\pools\\a\n"
    "pool\t22\tonline\t0\t\t\n"
    "pool\t23\toffline\t3\tPool C\tC:\\pools\\c\n"
    "archive\t21\tweb\tkey-web\tC:\\pools\\a\\web.vhd\n"
    "archive\t21\tdb\tkey-db\tC:\\pools\\a\\db.vhd\n";

class BackupTransportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static test_support::TemporaryFolder home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    GetLocalizationManager().SetLanguage("en-us");
    // Made before any test moves a clock: its sweeper waits on the system clock.
    GetBreviskCommandManager();
    // ESX hosts' names and addresses come from the test, never from the network's resolver.
    SetEsxHostResolver(EsxHostResolver{
        [](std::string_view address) { return std::string(address == "10.0.0.7" ? "esx1.test" : ""); },
        [](std::string_view) { return std::string(); }});
  }

  void SetUp() override {
    ASSERT_TRUE(binding_.LoadOstwainLibrary(kLibrary));
    WriteInventory(kInventory);
  }

  void TearDown() override {
    // Unloading the library closes its connections and ends its readers.
    binding_.UnloadOstwainLibrary();
    for (int i = GetBackupServersStorage().GetCount() - 1; i >= 0; --i) {
      GetBackupServersStorage().RemoveServer(GetBackupServersStorage().GetServer(i)->GetHostID());
    }
    if (server_.IsRunning()) server_.Stop(SIGTERM);
  }

  void WriteInventory(const std::string& text) {
    std::ofstream(data_.path() + "/inventory", std::ios::trunc) << text;
  }
  std::string ReadInventory() const {
    std::ifstream file(data_.path() + "/inventory");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  // Starts the server on the data folder; its port in port_.
  void StartServer() {
    std::string error;
    ASSERT_TRUE(server_.Start(kServerProgram,
                              {"--data", data_.path(), "--listen", "127.0.0.1", "--port", "0"},
                              &error))
        << error;
    const std::optional<std::string> ready = server_.WaitForLine("ready port=", 10000);
    ASSERT_TRUE(ready.has_value()) << server_.output();
    port_ = std::stoi(ready->substr(std::strlen("ready port=")));
  }

  // A model of the running server.
  SharedPtr<BackupServer> ServerModel() const {
    return SharedPtr<BackupServer>(new BackupServer(HostID("", "127.0.0.1", std::to_string(port_))));
  }

  // A model of the running server, connected and logged in with the inventory's login.
  SharedPtr<BackupServer> LoggedIn(const std::string& password = "Secret1") {
    const SharedPtr<BackupServer> server = ServerModel();
    const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
    EXPECT_EQ(BackupFacade::ConnectAndLogin(server, "admin", password, response), 0)
        << response->GetMessage();
    EXPECT_EQ(response->GetStatus(), QuarlenResponse::kStatusAnswered);
    return server;
  }

  // `server` logged in with the inventory's login and read whole: its pools, agents, hosts,
  // machines and archives.
  static void ReadWhole(const SharedPtr<BackupServer>& server) {
    const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
    EXPECT_EQ(BackupFacade::ConnectAndLogin(server, "admin", "Secret1", response), 0) << response->GetMessage();
    EXPECT_EQ(BackupFacade::GetClients(server, false, true, Fresh()), 0);
    EXPECT_EQ(BackupFacade::GetStoragePoolsInfo(server, false, Fresh()), 0);
    EXPECT_EQ(BackupFacade::GetArchives(server, false, Fresh()), 0);
    EXPECT_EQ(BackupFacade::GetAgentsServers(server, false, Fresh()), 0);
    EXPECT_EQ(BackupFacade::GetHyperVVirtualMachines(server, false, true, Fresh()), 0);
    EXPECT_EQ(BackupFacade::GetESXVirtualMachines(server, false, Fresh()), 0);
  }

  // The number of pending commands once every delivery under way has ended: a receiver signals
  // its command before the delivery takes it out of the table, under the callback lock.
  std::size_t SettledPendingCount() {
    CCriticalSectionOwner delivered(&callbackLock_);
    return GetBreviskCommandManager().GetCount();
  }

  static SharedPtr<QuarlenResponse> Fresh() { return SharedPtr<QuarlenResponse>(new QuarlenResponse()); }

  CriticalSection callbackLock_;
  LVOstwain binding_{callbackLock_};
  test_support::TemporaryFolder data_;
  test_support::ChildProcess server_;
  int port_ = 0;
};

}  // namespace backup_transport_testing
