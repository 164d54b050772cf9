// The backup facade's methods through the real transport library against the local backup
// server: each reads or changes what the server keeps, also after a restart on its data folder.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backup/frame.h"

#include "console/backup/client/command_codes.h"
#include "console/backup/client/facade/request_records.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/model/agent_info.h"
#include "console/backup/model/archive.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/storage_pool_records.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rule_action_plugin.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "console/model/events/rules/server_event_rule_descriptor.h"
#include "console/services/log_manager.h"
#include "foundation/security/installation_settings.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"

namespace {

using backup_transport_testing::BackupTransportTest;
using backup_transport_testing::kLibrary;

// Cases about loading and releasing the library itself. SetUp has bound the library and written
// the inventory, but no server runs, so port_ is still 0.
class BackupTransportBinding : public BackupTransportTest {};

TEST_F(BackupTransportBinding, OnlyTheLibraryOfInterface231Build2227IsBound) {
  EXPECT_TRUE(binding_.IsBound());
  EXPECT_EQ(binding_.GetPluginInfo().InterfaceBuild(), 2227u);
  // SetUp left a library bound, and a load is refused while one is bound, as the end of this test
  // shows. Without this unload the rows below would be refused for that reason and not for their
  // own.
  binding_.UnloadOstwainLibrary();
  EXPECT_FALSE(binding_.IsBound());
  struct Refused {
    const char* why;
    std::string path;
  };
  // Each row has its own reason for refusal. The first two name libraries in the build tree that
  // differ from the accepted one, the next two are paths that are not absolute, and the last is
  // absolute but leads to no file.
  const Refused refused[] = {
      {"reserved byte 11 set", LUMIVANE_BINARY_DIR "/tests/ostwain_variants/ostwain_reserved_byte.so"},
      {"interface build 2228", LUMIVANE_BINARY_DIR "/tests/ostwain_variants/ostwain_build_2228.so"},
      {"a relative path, which a search would resolve", "lib/ostwain.so"},
      {"a bare name", "ostwain.so"},
      {"no such file", LUMIVANE_BINARY_DIR "/lib/no-ostwain.so"},
  };
  for (const Refused& row : refused) {
    EXPECT_FALSE(binding_.LoadOstwainLibrary(row.path)) << row.why;
    EXPECT_FALSE(binding_.IsBound()) << row.why;
    // Unbound: a send returns non-zero and nothing stays pending.
    const std::size_t pending = SettledPendingCount();
    SharedPtr<QuarlenCommand> ping(new QuarlenCommand());
    ping->SetCode(OSQ_TEST_PING);
    EXPECT_NE(SendQuarlenCommand(ping), 0u) << row.why;
    // Compared with the count taken just before, not with zero, because the command manager is
    // shared by the whole process and may hold commands from elsewhere.
    EXPECT_EQ(SettledPendingCount(), pending) << row.why;
  }
  // The same binding object takes the right library after five refusals, so a refused load must
  // leave nothing behind that blocks a later one.
  EXPECT_TRUE(binding_.LoadOstwainLibrary(kLibrary));
  EXPECT_FALSE(binding_.LoadOstwainLibrary(kLibrary)) << "a second binding while one is bound";
  EXPECT_TRUE(binding_.IsBound());
}

TEST_F(BackupTransportBinding, TheStartUpHookBindsFromTheProgramsLibraryFolderOnlyWhenSwitchedOn) {
  binding_.UnloadOstwainLibrary();
  // The installation settings belong to the process, not to the fixture. This copy is put back at
  // the end of the test, otherwise later tests would run with the backup product switched on.
  const InstallationSettings before = GetInstallationSettings();
  ReplaceInstallationSettings(InstallationSettings::Parse("BackupProduct=0\n"));
  BindBackupTransport(binding_);
  EXPECT_FALSE(IsBackupTransportLoaded());
  EXPECT_FALSE(binding_.IsBound());
  // The test program lives in build/tests: its library folder is build/lib.
  ReplaceInstallationSettings(InstallationSettings::Parse("BackupProduct=1\n"));
  BindBackupTransport(binding_);
  EXPECT_TRUE(IsBackupTransportLoaded());
  EXPECT_TRUE(binding_.IsBound());
  // Release has to undo both views of the state: the process-wide answer of
  // IsBackupTransportLoaded and the binding's own IsBound.
  ReleaseBackupTransport(binding_);
  EXPECT_FALSE(IsBackupTransportLoaded());
  EXPECT_FALSE(binding_.IsBound());
  ReplaceInstallationSettings(before);
  // Leaves the fixture as SetUp made it, with the library bound, so that TearDown unloads it as it
  // does after other tests.
  ASSERT_TRUE(binding_.LoadOstwainLibrary(kLibrary));
}

// Adds a running server to the bound library. The fixtures derived from this one start every test
// with a fresh server process on a fresh data folder.
class BackupTransportLogin : public BackupTransportTest {
 protected:
  void SetUp() override {
    // The base goes first because it writes the inventory that the server reads when it starts.
    BackupTransportTest::SetUp();
    // An ASSERT inside StartServer returns from StartServer alone. The wrapper passes the failure
    // on to SetUp, and a fatal failure there keeps the test body from running with port_ unset.
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }
};

TEST_F(BackupTransportLogin, AWrongPasswordIsAnsweredWithResult1AndTheRightOneWithTheIds) {
  const SharedPtr<BackupServer> refused = ServerModel();
  const SharedPtr<QuarlenResponse> wrong = Fresh();
  // The return value gives success or failure, while the response tells how far the call got. Here
  // the status says that the server turned the login down, in contrast to kStatusNotSent for a
  // request that never left.
  EXPECT_EQ(BackupFacade::ConnectAndLogin(refused, "admin", "Secret2", wrong), 1);
  EXPECT_EQ(wrong->GetStatus(), QuarlenResponse::kStatusNotSucceeded);
  EXPECT_EQ(wrong->GetResult(), QuarlenResponse::kResultFailed);
  EXPECT_EQ(wrong->GetMessage(), "The operation failed! wrong login or password");
  EXPECT_NE(refused->GetConnection(), 0u) << "connected, not logged in";
  EXPECT_EQ(refused->GetSessionID(), 0u);
  // A connection that did not log in gets nothing but refusals.
  const SharedPtr<QuarlenResponse> version = Fresh();
  // Uses the model whose login failed but whose connection is still open, so the refusal comes
  // from the server and not from a missing connection.
  EXPECT_EQ(BackupFacade::GetVersion(refused, version), 1);
  EXPECT_EQ(version->GetMessage(), "The operation failed! log in first");

  // Taken after the refused calls and before the good login, so the comparison below covers
  // exactly the commands that LoggedIn sends.
  const std::size_t pending = SettledPendingCount();
  const SharedPtr<BackupServer> accepted = LoggedIn();
  EXPECT_NE(accepted->GetConnection(), 0u);
  EXPECT_GE(accepted->GetSessionID(), 100u) << "the server's id for this console";
  EXPECT_EQ(accepted->GetTargetID(), 1u) << "the server's own id";
  EXPECT_EQ(SettledPendingCount(), pending) << "answered commands leave the table";
}

TEST_F(BackupTransportLogin, TextsTooLongForTheirFieldsAreRefusedUnsentAndNeverCut) {
  // The two sides of the limit: 127 characters are accepted and 128 are refused, which leaves room
  // for a closing NUL in a field of 128.
  const std::string longest(127, 'p');
  const std::string tooLong(128, 'p');
  const SharedPtr<BackupServer> server = ServerModel();
  const SharedPtr<QuarlenResponse> response = Fresh();
  // The length is checked before the connect, not between connect and login, which is why the
  // model's connection is still 0 afterwards.
  EXPECT_EQ(BackupFacade::ConnectAndLogin(server, "admin", tooLong, response), 1);
  EXPECT_EQ(response->GetStatus(), QuarlenResponse::kStatusNotSent);
  EXPECT_EQ(server->GetConnection(), 0u) << "nothing was sent, not even the connect";
  EXPECT_EQ(response->GetMessage().find(tooLong), std::string::npos) << "no password in a text";

  const SharedPtr<BackupServer> logged = LoggedIn();
  // The longest password that fits is kept whole: the next login with it succeeds.
  const SharedPtr<QuarlenResponse> set = Fresh();
  // The same limit holds for a new password on an open session. The call returns 1 as it would for
  // a refusal by the server; the status is what shows that nothing was sent.
  EXPECT_EQ(BackupFacade::SetLogin(logged, "admin", tooLong, set), 1);
  EXPECT_EQ(set->GetStatus(), QuarlenResponse::kStatusNotSent);
  ASSERT_EQ(BackupFacade::SetLogin(logged, "admin", longest, Fresh()), 0);
  // The file is read straight after the answer, so the server must have written the change before
  // it answers.
  EXPECT_NE(ReadInventory().find("login\tadmin\t" + longest + "\n"), std::string::npos);
  const SharedPtr<QuarlenResponse> again = Fresh();
  EXPECT_EQ(BackupFacade::ConnectAndLogin(ServerModel(), "admin", longest, again), 0)
      << again->GetMessage();
}

TEST_F(BackupTransportLogin, NoPasswordReachesTheConsoleLog) {
  test_support::TemporaryFolder logs;
  GetLogManager().Open("lvconsolelog.backup.log", logs.path() + "/", false);
  // One password that is refused, one that is accepted and one that is newly set, so that the
  // failing, the succeeding and the changing path all pass the log.
  const std::string secrets[] = {"Wrong-Xq7!", "Secret1", "Next-Zr9?"};
  EXPECT_EQ(BackupFacade::ConnectAndLogin(ServerModel(), "admin", secrets[0], Fresh()), 1);
  const SharedPtr<BackupServer> server = LoggedIn(secrets[1]);
  EXPECT_EQ(BackupFacade::SetLogin(server, "admin", secrets[2], Fresh()), 0);
  // Too long for its field, so it is refused on the console's side. That path must not write the
  // text it refused into the log either.
  EXPECT_EQ(BackupFacade::SetLogin(server, "admin", std::string(200, 'L'), Fresh()), 1);
  // Stopped before the file is read, so that the searches below run over a finished log.
  GetLogManager().Stop();
  std::ifstream file(logs.path() + "/lvconsolelog.backup.log");
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Without this check an empty or missing log would pass all the searches that follow, since they
  // look for what is absent.
  ASSERT_NE(log.find("OSQ_CLIENT_CONNECT_CLIENT_INFO"), std::string::npos) << "the log was written";
  for (const std::string& secret : secrets) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  EXPECT_EQ(log.find(std::string(200, 'L')), std::string::npos);
}

class BackupTransportServerCommands : public BackupTransportLogin {};

TEST_F(BackupTransportServerCommands, LoginVersionClientsAndMailRuleReadAndChangeTheServer) {
  const SharedPtr<BackupServer> server = LoggedIn();
  ASSERT_EQ(BackupFacade::GetVersion(server, Fresh()), 0);
  EXPECT_TRUE(server->GetVersionInfo().IsAccepted());
  const SharedPtr<QuarlenResponse> clients = Fresh();
  ASSERT_EQ(BackupFacade::GetClients(server, false, false, clients), 0);
  EXPECT_EQ(clients->GetStatus(), QuarlenResponse::kStatusAnswered);
  // Online clients only: pools 21 and 22, agent 11.
  ASSERT_EQ(server->GetStoragePoolCount(), 2);
  // Pools stand in the order of the inventory: position 0 is pool 21 and position 1 is pool 22.
  // Other tests here pick their pools by these positions.
  EXPECT_EQ(server->GetStoragePool(0)->GetClientID(), 21u);
  ASSERT_EQ(server->GetAgentCount(), 1);
  EXPECT_EQ(server->GetAgent(0)->GetClientID(), 11u);

  // The mail rule from an e-mail action's properties; an empty port travels as 25.
  const SharedPtr<ServerEventRuleDescriptor> rule = server->GetEventRuleDescriptor();
  const SharedPtr<ServerEventRuleActionPlugin> mail = rule->GetAction()->GetPlugin();
  // Properties are found by their exact names, including the spelling "recepient". The read-back
  // below uses the same keys; a corrected spelling in one place would address another property.
  mail->SetPropertyValue("smtpHost", "smtp.example.org");
  mail->SetPropertyValue("mailFrom", "backup@example.org");
  mail->SetPropertyValue("recepient", "ops@example.org");
  mail->SetPropertyValue("smtpPort", "");
  ASSERT_EQ(BackupFacade::SetMailNotificationRule(server, {}, rule->GetAction(), Fresh()), 0);
  // Replaces the login and does not add a second one: after the restart admin / Secret1 is refused
  // and operator / Secret9 is accepted.
  ASSERT_EQ(BackupFacade::SetLogin(server, "operator", "Secret9", Fresh()), 0);

  // kill -9 and a start on the same data folder: what it was told is still there.
  server_.Stop(SIGKILL);
  // Each start asks for port 0 and may get a different port, which StartServer stores in port_.
  // Models made before the restart keep the old port, so the test goes on with new ones.
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const SharedPtr<QuarlenResponse> oldLogin = Fresh();
  EXPECT_EQ(BackupFacade::ConnectAndLogin(ServerModel(), "admin", "Secret1", oldLogin), 1);
  const SharedPtr<BackupServer> again = ServerModel();
  const SharedPtr<QuarlenResponse> newLogin = Fresh();
  ASSERT_EQ(BackupFacade::ConnectAndLogin(again, "operator", "Secret9", newLogin), 0)
      << newLogin->GetMessage();
  // Read into a model that was never given the rule, so the values checked below can only have
  // come from the server.
  ASSERT_EQ(BackupFacade::GetMailNotificationRule(again, false, false, Fresh()), 0);
  const SharedPtr<ServerEventRuleActionPlugin> read =
      again->GetEventRuleDescriptor()->GetAction()->GetPlugin();
  EXPECT_EQ(read->GetPropertyValue("smtpHost"), "smtp.example.org");
  EXPECT_EQ(read->GetPropertyValue("recepient"), "ops@example.org");
  EXPECT_EQ(read->GetPropertyValue("smtpPort"), "25");
}

TEST_F(BackupTransportServerCommands, PoolsAndArchivesAreReadCreatedClearedAndDeleted) {
  const SharedPtr<BackupServer> server = LoggedIn();
  ASSERT_EQ(BackupFacade::GetClients(server, false, false, Fresh()), 0);
  // Needs GetClients first: that call puts the pools into the model, and this one fills in their
  // names and states. GetArchives in turn depends on the states, because it asks active pools
  // only.
  ASSERT_EQ(BackupFacade::GetStoragePoolsInfo(server, false, Fresh()), 0);
  const SharedPtr<StoragePoolInfo> active = server->GetStoragePool(0);
  const SharedPtr<StoragePoolInfo> fresh = server->GetStoragePool(1);
  EXPECT_EQ(active->GetName(), "Pool A");
  EXPECT_TRUE(active->IsActive());
  // Pool 22 is online, so it is in the list, but it has not been created yet and therefore is not
  // active.
  EXPECT_FALSE(fresh->IsActive());

  // Archives are asked of active pools only.
  ASSERT_EQ(BackupFacade::GetArchives(server, false, Fresh()), 0);
  ASSERT_EQ(active->GetArchives()->size(), 2u);
  EXPECT_EQ(fresh->GetArchives()->size(), 0u);

  // The volumes: the pool's client id, the server's connection values.
  ASSERT_EQ(BackupFacade::GetStoragePoolVolumes(server, fresh, Fresh()), 0);
  EXPECT_EQ(fresh->GetVolumes()->size(), 1u);

  // The record is a block of bytes with a fixed offset and span for each text. Only the name and
  // the path are written here.
  _ROOTINFO record;
  backup_wire::WriteText(record.bytes, _ROOTINFO::kNameOffset, _ROOTINFO::kNameSpan, "Pool B");
  backup_wire::WriteText(record.bytes, _ROOTINFO::kPathOffset, _ROOTINFO::kPathSpan, "D:\\b");
  const SharedPtr<QuarlenResponse> created = Fresh();
  ASSERT_EQ(BackupFacade::CreateStoragePool(fresh, record, created), 0);
  // A return value of 0 is not enough for this call: it also returns 0 when the server answers
  // with a failure, as the test with a tab in the pool's name shows. The result in the response
  // has to be checked as well.
  EXPECT_TRUE(created->IsSucceeded()) << created->GetMessage();

  const SharedPtr<QuarlenResponse> deleted = Fresh();
  ASSERT_EQ(BackupFacade::DeleteObject(server, 21, "C:\\pools\\a\\db.vhd", deleted), 0)
      << deleted->GetMessage();
  const SharedPtr<QuarlenResponse> missing = Fresh();
  // The same path a second time: the archive is gone, so the server answers with a failure. Unlike
  // CreateStoragePool, this method turns a failed answer into a return value of 1.
  EXPECT_EQ(BackupFacade::DeleteObject(server, 21, "C:\\pools\\a\\db.vhd", missing), 1);
  EXPECT_EQ(missing->GetStatus(), QuarlenResponse::kStatusAnswered);
  EXPECT_EQ(missing->GetResult(), QuarlenResponse::kResultFailed);

  const std::optional<AttachTargetRequest> attach =
      AttachTargetRequest::Make("127.0.0.1", "iqn.2026-12.local.lumivane:t1", "3260");
  ASSERT_TRUE(attach.has_value());
  const SharedPtr<QuarlenResponse> attached = Fresh();
  ASSERT_EQ(BackupFacade::AttachTarget(active, *attach, attached), 0);
  EXPECT_TRUE(attached->IsSucceeded());
  // Make checks the fields before anything is sent and returns no value when one does not fit,
  // here an address of 32 characters.
  EXPECT_FALSE(AttachTargetRequest::Make(std::string(32, '1'), "t", "3260").has_value());
  // One above 65535, the highest port number there is.
  EXPECT_FALSE(AttachTargetRequest::Make("127.0.0.1", "t", "65536").has_value());

  // After a restart the server still knows the new pool, the deleted archive and the target.
  server_.Stop(SIGKILL);
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const SharedPtr<BackupServer> again = LoggedIn();
  // The new model starts empty, so the lists are built again in the order they depend on: clients,
  // pool details, archives.
  ASSERT_EQ(BackupFacade::GetClients(again, false, false, Fresh()), 0);
  ASSERT_EQ(BackupFacade::GetStoragePoolsInfo(again, false, Fresh()), 0);
  ASSERT_EQ(BackupFacade::GetArchives(again, false, Fresh()), 0);
  EXPECT_EQ(again->GetStoragePool(1)->GetName(), "Pool B");
  EXPECT_TRUE(again->GetStoragePool(1)->IsActive());
  // Pool 21 began with two archives. db.vhd was deleted before the restart, so web.vhd is the one
  // left.
  ASSERT_EQ(again->GetStoragePool(0)->GetArchives()->size(), 1u);
  EXPECT_EQ((*again->GetStoragePool(0)->GetArchives())[0]->GetPath(), "C:\\pools\\a\\web.vhd");
  // The order in the file is pool, address, port, target, while Make takes the address, the target
  // and then the port.
  EXPECT_NE(ReadInventory().find("attached\t21\t127.0.0.1\t3260\tiqn.2026-12.local.lumivane:t1"),
            std::string::npos);

  ASSERT_EQ(BackupFacade::ClearStoragePool(again->GetStoragePool(0), Fresh()), 0);
  // Asked again after the clearing, so the list is checked against the server's present answer.
  ASSERT_EQ(BackupFacade::GetArchives(again, false, Fresh()), 0);
  EXPECT_EQ(again->GetStoragePool(0)->GetArchives()->size(), 0u);
}

TEST_F(BackupTransportServerCommands, AgentsHostsAndMachinesAreReadAndAnEsxHostUnregistered) {
  const SharedPtr<BackupServer> server = LoggedIn();
  ASSERT_EQ(BackupFacade::GetClients(server, false, true, Fresh()), 0);
  ASSERT_EQ(BackupFacade::GetAgentsServers(server, true, Fresh()), 0);
  // This pointer is kept across the calls below. The host details and the machines show up through
  // it only if those calls update the same objects and do not put new ones in their place.
  const SharedPtr<HypervisorList> hypervisors = server->GetHypervisors();
  ASSERT_EQ(hypervisors->size(), 1u);
  // Checked before the first use, so that an empty entry fails the test and does not crash the
  // whole program.
  ASSERT_NE((*hypervisors)[0].Get(), nullptr);
  EXPECT_EQ((*hypervisors)[0]->GetName(), "HV1");
  ASSERT_EQ(server->GetESXServers()->size(), 1u);

  ASSERT_EQ(BackupFacade::GetHypervisorsInfo(server, false, Fresh()), 0);
  EXPECT_EQ((*hypervisors)[0]->GetServerName(), "HV1");
  ASSERT_EQ(BackupFacade::GetHyperVVirtualMachines(server, false, true, Fresh()), 0);
  const SharedPtr<VirtualMachineList> machines = (*hypervisors)[0]->GetVirtualMachines();
  ASSERT_EQ(machines->size(), 2u);
  EXPECT_EQ((*machines)[0]->GetName(), "web");

  ASSERT_EQ(BackupFacade::EnumerateESXServersOnAgents(server, false, Fresh()), 0);
  ASSERT_EQ(BackupFacade::GetESXVirtualMachines(server, false, Fresh()), 0);
  const SharedPtr<ESXServer> esx = (*server->GetESXServers())[0];
  ASSERT_EQ(esx->GetVirtualMachines()->size(), 1u);
  EXPECT_EQ((*esx->GetVirtualMachines())[0]->GetName(), "vm-esx");

  const SharedPtr<QuarlenResponse> removed = Fresh();
  ASSERT_EQ(BackupFacade::UnregisterESXServer(server, esx, removed), 0) << removed->GetMessage();
  server_.Stop(SIGKILL);
  ASSERT_NO_FATAL_FAILURE(StartServer());
  // A new model after the restart, so an ESX host left over in the old model cannot hide what the
  // server now reports.
  const SharedPtr<BackupServer> again = LoggedIn();
  ASSERT_EQ(BackupFacade::GetClients(again, false, false, Fresh()), 0);
  ASSERT_EQ(BackupFacade::GetAgentsServers(again, false, Fresh()), 0);
  EXPECT_EQ(again->GetESXServers()->size(), 0u) << "the unregistered host stays gone";
  EXPECT_EQ(BackupFacade::GetESXVirtualMachines(again, false, Fresh()), 0) << "none: nothing sent";
}

// An agent's ESX hosts are looked up by whoever first needs one, never inside the delivery that
// reports them: the binding holds its callback lock for a whole delivery, and a lookup there
// held every answer of every server back for as long as the resolver took.
TEST_F(BackupTransportServerCommands, ASlowResolverHoldsBackNoAnswerOfAnyServer) {
  const SharedPtr<BackupServer> server = LoggedIn();
  // A second model with its own login. Both share one binding and so one callback lock, which is
  // how a lookup for one server could delay the other.
  const SharedPtr<BackupServer> other = LoggedIn();
  std::atomic<int> lookups{0};
  // Set by the resolver to report that a lookup has begun. Both events are manual-reset, so once
  // set they stay set, and a further lookup after the release passes without waiting.
  os::Event resolving(os::EventReset::kManual, false);
  os::Event release(os::EventReset::kManual, false);
  const EsxHostResolver previous = SetEsxHostResolver(EsxHostResolver{
      [&](std::string_view address) {
        ++lookups;
        resolving.Set();
        // The wait has a limit, so if a delivery did call the resolver, the test would end with a
        // failure and not hang.
        os::WaitForOne(release, 30000);
        return std::string(address == "10.0.0.7" ? "esx1.test" : "");
      },
      nullptr});
  ASSERT_EQ(BackupFacade::GetClients(server, false, true, Fresh()), 0);
  ASSERT_EQ(BackupFacade::GetAgentsServers(server, true, Fresh()), 0);
  // Both calls have returned with the host in the answer, yet the resolver has not run: the host
  // is stored by its address alone.
  EXPECT_EQ(lookups, 0) << "the delivery of the server list looked a name up";
  ASSERT_EQ(server->GetESXServers()->size(), 1u);
  const SharedPtr<ESXServer> esx = (*server->GetESXServers())[0];

  std::string hostName;
  // GetHostName blocks until the release, so it runs on its own thread and leaves this one free to
  // send requests meanwhile.
  std::thread reader([&] { hostName = esx->GetHostName(); });
  // Without this wait the requests below could be over before the lookup starts, and the test
  // would prove nothing.
  ASSERT_EQ(os::WaitForOne(resolving, 10000), os::kWaitObject0);
  // The lookup is under way: both servers answer meanwhile.
  EXPECT_EQ(BackupFacade::GetClients(other, false, true, Fresh()), 0);
  EXPECT_EQ(BackupFacade::GetAgentsServers(other, true, Fresh()), 0);
  // The model whose host is being resolved must answer too, not just the other one.
  EXPECT_EQ(BackupFacade::GetClients(server, false, false, Fresh()), 0);
  release.Set();
  // The thread writes hostName without a lock, so it may be read only after the join.
  reader.join();
  // The resolver refers to local variables of this test, so it is replaced after its last use and
  // before they go out of scope.
  SetEsxHostResolver(previous);
  EXPECT_EQ(hostName, "esx1.test");
  EXPECT_EQ(esx->GetIPAddress(), "10.0.0.7");
  EXPECT_GE(lookups, 1);
}

TEST_F(BackupTransportServerCommands, APingAndAPlainConnectToTheDefaultPort) {
  const SharedPtr<BackupServer> server = LoggedIn();
  // Two methods that send nothing: success at once, nothing pending.
  const std::size_t pending = SettledPendingCount();
  const SharedPtr<QuarlenResponse> pools = Fresh();
  EXPECT_EQ(BackupFacade::GetStoragePools(server, true, pools), 0);
  EXPECT_TRUE(pools->IsSucceeded());
  EXPECT_EQ(pools->GetStatus(), QuarlenResponse::kStatusAnswered);
  EXPECT_EQ(BackupFacade::ConfirmClientsList(server, 7, Fresh()), 0);
  EXPECT_EQ(SettledPendingCount(), pending);
  const SharedPtr<QuarlenResponse> ping = Fresh();
  ASSERT_EQ(BackupFacade::Ping(server, false, ping), 0);
  EXPECT_TRUE(ping->IsSucceeded());
  // A bare address connects to the library's default port, here the server's; an address with
  // a port connects there, whatever the default.
  struct Row {
    const char* what;
    const char* port;         // the model's port
    std::string defaultPort;  // the library's
    bool connects;
  };
  // A null port stands for the server's real port, while an empty one means an address without a
  // port. The second row has a useless default and still connects, and the third has the right
  // default and still fails, so a port in the address wins both ways.
  const Row rows[] = {
      {"a bare address", "", std::to_string(port_), true},
      {"the server's own port", nullptr, "1", true},
      {"another port", "1", std::to_string(port_), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The library was loaded in SetUp, before this is set, so it must look the variable up later
    // than at loading. It is removed after each Connect to keep it from the next row and from
    // other tests.
    setenv("OSTWAIN_DEFAULT_PORT", row.defaultPort.c_str(), 1);
    const std::string port = row.port != nullptr ? row.port : std::to_string(port_);
    const SharedPtr<BackupServer> plain(new BackupServer(HostID("", "127.0.0.1", port)));
    const SharedPtr<QuarlenResponse> connected = Fresh();
    EXPECT_EQ(BackupFacade::Connect(plain, connected) == 0, row.connects) << connected->GetMessage();
    unsetenv("OSTWAIN_DEFAULT_PORT");
    EXPECT_EQ(plain->GetConnection() != 0u, row.connects);
    // Connect without a login leaves its connection open, and the model is dropped at the end of
    // the round, so the connection is closed by hand.
    if (plain->GetConnection() != 0u) CloseQuarlenConnection(plain->GetConnection());
  }
}

TEST_F(BackupTransportTest, AnInventoryThatDoesNotReadStopsTheServersStartWithItsPlace) {
  struct Row {
    const char* inventory;
    const char* error;
  };
  const Row rows[] = {
      {"login\tadmin\n", "inventory:1: not an inventory line"},
      {"# a comment\n\npool\t-1\tonline\t3\tA\tB\n", "inventory:3: not an inventory line"},
      {"agent\t11\tsometimes\n", "inventory:1: not an inventory line"},
  };
  for (const Row& row : rows) {
    WriteInventory(row.inventory);
    // Run waits for the program to end and collects its output. That suits a server expected to
    // give up at the start; StartServer would wait for a ready line instead.
    const test_support::ChildProcess::RunResult run = test_support::ChildProcess::Run(
        backup_transport_testing::kServerProgram, {"--data", data_.path(), "--port", "0"});
    EXPECT_EQ(run.exit_status, 1) << row.inventory;
    EXPECT_NE(run.output.find(row.error), std::string::npos) << run.output;
  }
  // The file has to go first, because mkdir fails while something else holds the name.
  std::remove((data_.path() + "/inventory").c_str());
  ASSERT_EQ(mkdir((data_.path() + "/inventory").c_str(), 0700), 0);
  const test_support::ChildProcess::RunResult folder = test_support::ChildProcess::Run(
      backup_transport_testing::kServerProgram, {"--data", data_.path(), "--port", "0"});
  EXPECT_EQ(folder.exit_status, 1);
  EXPECT_NE(folder.output.find("inventory: not a regular file"), std::string::npos) << folder.output;
}

// Cases beyond ordinary use: texts that clash with the inventory's format, many failed logins,
// many threads at once and frames written by hand.
class BackupTransportAttack : public BackupTransportLogin {};

TEST_F(BackupTransportAttack, TextsThatWouldBreakTheServersRecordsAreRefusedAndNothingChanges) {
  const SharedPtr<BackupServer> server = LoggedIn();
  // The whole file is kept and compared at the end, so a change anywhere in it would show, not
  // just one in the lines tried here.
  const std::string before = ReadInventory();
  // A line break or a tab in a kept text would add lines of its own to the inventory.
  const SharedPtr<QuarlenResponse> login = Fresh();
  // If it were stored as it is, this name would end its own line and add a complete one for an
  // agent 99. The call returns 0 because the server answered; the refusal is in the result.
  EXPECT_EQ(BackupFacade::SetLogin(server, "admin\nagent\t99\tonline", "x", login), 0);
  EXPECT_EQ(login->GetResult(), QuarlenResponse::kResultFailed);
  // Fills the model's pool list, from which the next two requests take their pools.
  ASSERT_EQ(BackupFacade::GetClients(server, false, false, Fresh()), 0);
  _ROOTINFO record;
  // Tabs separate the fields of a line, so this name would count as two fields and shift the path
  // behind it.
  backup_wire::WriteText(record.bytes, _ROOTINFO::kNameOffset, _ROOTINFO::kNameSpan, "B\tC");
  const SharedPtr<QuarlenResponse> pool = Fresh();
  EXPECT_EQ(BackupFacade::CreateStoragePool(server->GetStoragePool(1), record, pool), 0);
  EXPECT_EQ(pool->GetResult(), QuarlenResponse::kResultFailed);
  // Make accepts this target despite its line break, so the refusal that follows is the server's
  // own.
  const std::optional<AttachTargetRequest> attach = AttachTargetRequest::Make("127.0.0.1", "t\nlogin\tx\ty", "3260");
  ASSERT_TRUE(attach.has_value());
  const SharedPtr<QuarlenResponse> attached = Fresh();
  EXPECT_EQ(BackupFacade::AttachTarget(server->GetStoragePool(0), *attach, attached), 0);
  EXPECT_EQ(attached->GetResult(), QuarlenResponse::kResultFailed);
  // Addressed to what the server does not have.
  const SharedPtr<QuarlenResponse> nowhere = Fresh();
  EXPECT_EQ(BackupFacade::DeleteObject(server, 99, "C:\\pools\\a\\web.vhd\\..\\..\\x", nowhere), 1);
  EXPECT_EQ(ReadInventory(), before);
  server_.Stop(SIGKILL);
  ASSERT_NO_FATAL_FAILURE(StartServer());
  EXPECT_NE(LoggedIn()->GetSessionID(), 0u) << "the old login still holds";
}

TEST_F(BackupTransportAttack, LoginsTriedAgainAndAgainLeaveNoConnectionsBehind) {
  // The server serves 64 connections at once; a console that kept every failed attempt's
  // connection would be locked out after as many.
  const SharedPtr<BackupServer> server = ServerModel();
  for (int attempt = 0; attempt < 80; ++attempt) {
    const SharedPtr<QuarlenResponse> wrong = Fresh();
    // A failed login leaves its connection open in the model, and all attempts use the same model.
    // Each new attempt must therefore give up the previous connection: with 80 attempts and room
    // for 64, the 65th would otherwise find no place.
    ASSERT_EQ(BackupFacade::ConnectAndLogin(server, "admin", "guess" + std::to_string(attempt), wrong), 1);
    // The status a wrong password gets. It shows that the attempt reached the server's login check
    // and did not fail earlier at the connect.
    ASSERT_EQ(wrong->GetStatus(), QuarlenResponse::kStatusNotSucceeded) << attempt;
  }
  const SharedPtr<QuarlenResponse> right = Fresh();
  EXPECT_EQ(BackupFacade::ConnectAndLogin(server, "admin", "Secret1", right), 0) << right->GetMessage();
  EXPECT_EQ(BackupFacade::GetVersion(server, Fresh()), 0);
}

TEST_F(BackupTransportAttack, ManyWorkersOnOneServerEachGetTheirOwnAnswer) {
  const SharedPtr<BackupServer> server = LoggedIn();
  constexpr int kWorkers = 24;
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    // The worker's number is captured by value because the loop goes on changing it; the rest is
    // shared by reference and outlives the threads, which are joined below.
    workers.emplace_back([&, w] {
      for (int round = 0; round < 20; ++round) {
        const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
        // The remainder spreads 24 workers evenly over three requests, eight on each. With 20
        // rounds apiece, 480 requests share one connection, and each answer has to find the
        // command that asked for it.
        const EQuarlenResponse result = w % 3 == 0   ? BackupFacade::Ping(server, true, response)
                                        : w % 3 == 1 ? BackupFacade::GetVersion(server, response)
                                                     : BackupFacade::GetMailNotificationRule(
                                                           server, false, false, response);
        if (result != 0 || response->GetStatus() != QuarlenResponse::kStatusAnswered) ++failures;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(server->GetVersionInfo().IsAccepted());
}

TEST_F(BackupTransportAttack, ManyServerModelsLogInAndAskAtOnce) {
  constexpr int kModels = 16;
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int m = 0; m < kModels; ++m) {
    workers.emplace_back([&] {
      for (int round = 0; round < 5; ++round) {
        const SharedPtr<BackupServer> model = ServerModel();
        const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
        // The order matters: the login opens the session, GetClients brings the agents, and
        // GetAgentsServers asks those agents for their hosts. The chain stops at the first step
        // that fails, so a round counts as one failure at most.
        if (BackupFacade::ConnectAndLogin(model, "admin", "Secret1", response) != 0 ||
            BackupFacade::GetClients(model, false, true, response) != 0 ||
            BackupFacade::GetAgentsServers(model, true, response) != 0 ||
            model->GetESXServers()->size() != 1u) {
          ++failures;
        }
        // 16 threads with 5 rounds make 80 logins, more than the 64 connections served at once.
        // Closing each one at the end of its round keeps the number open at a time near 16.
        CloseQuarlenConnection(model->GetConnection());
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(BackupTransportAttack, RawFramesOutsideTheRecordsAreRefusedOneByOne) {
  // A client of its own, speaking the framing directly.
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Sends one frame and waits for one answer, so requests and answers stay in step on the socket.
  // Unless told otherwise the frame goes to target 1, the server's own id.
  const auto ask = [&](uint32_t code, const std::vector<uint8_t>& payload, uint32_t target = 1) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to return
    // a frame.
    EXPECT_TRUE(backup_transport::WriteFrame(s, 0, target, 7, code, payload.data(),
                                             static_cast<uint32_t>(payload.size())));
    return backup_transport::ReadFrame(s);
  };
  // Reads the status from byte 4 of a status message of at least 12 bytes. A missing answer,
  // another code or a shorter payload gives -1, so a dropped connection is not mistaken for a
  // refusal, which is 1.
  const auto statusOf = [](const std::optional<backup_transport::Frame>& answer) {
    return answer && answer->code == OSQ_STATUS_MSG && answer->payload.size() >= 12
               ? static_cast<int>(answer->payload[4])
               : -1;
  };
  // Before a login nothing but the ping is answered.
  EXPECT_EQ(statusOf(ask(OSQ_BACKUP_SERVER_GET_VERSION, {})), 1);
  // Comes right after a refusal on the same socket, so the refusal must not have closed the
  // connection.
  EXPECT_EQ(ask(OSQ_TEST_PING, {})->code, OSQ_TEST_ECHO);
  // A login whose login field has no NUL, a short one, then the right one.
  std::vector<uint8_t> login(608, 'a');
  EXPECT_EQ(statusOf(ask(OSQ_CLIENT_CONNECT_CLIENT_INFO, login)), 1);
  EXPECT_EQ(statusOf(ask(OSQ_CLIENT_CONNECT_CLIENT_INFO, std::vector<uint8_t>(607))), 1);
  const std::optional<backup_requests::ClientInfoRequest> right =
      backup_requests::ClientInfoRequest::Make("admin", "Secret1");
  // From here on the connection is logged in, so the rows below are refused for what they contain
  // and not for a missing login.
  EXPECT_EQ(ask(OSQ_CLIENT_CONNECT_CLIENT_INFO,
                std::vector<uint8_t>(right->bytes.begin(), right->bytes.end()))->code,
            OSQ_CLIENT_CONNECT_CLIENT_ACCEPTED);
  struct Row {
    const char* what;
    uint32_t code;
    std::vector<uint8_t> payload;
    uint32_t target;
  };
  // Each payload is wrong in one way. The bytes 00 D8 00 00 are the UTF-16 unit D800, half of a
  // pair, followed by a proper NUL, so size and ending are right and the text is not. Likewise 511
  // bytes is one short for a login change, while 512 zero bytes have the right size but hold an
  // empty login.
  const Row rows[] = {
      {"a selector of 3", OSQ_BACKUP_SERVER_GET_CLIENTS, {3, 0, 0, 0}, 1},
      {"a selector of 5 bytes", OSQ_BACKUP_SERVER_GET_CLIENTS, {1, 0, 0, 0, 0}, 1},
      {"a lone surrogate in a path", OSQ_STORAGE_DELETE_OBJECT, {0x00, 0xD8, 0, 0}, 21},
      {"a path of an odd size", OSQ_STORAGE_DELETE_OBJECT, {'C', 0, 0}, 21},
      {"a path without its NUL", OSQ_STORAGE_DELETE_OBJECT, {'C', 0}, 21},
      {"a pool record cut short", OSQ_STORAGE_CREATE_POOL, std::vector<uint8_t>(2480), 22},
      {"an unknown pool", OSQ_STORAGE_GET_INFO, {}, 4000000000u},
      {"an unknown agent", OSQ_CLIENT_GET_SERVERS, {}, 77},
      {"a host query cut short", OSQ_CLIENT_GET_VIRTUAL_MACHINES, std::vector<uint8_t>(176), 11},
      {"an ESX name without its NUL", OSQ_CLIENT_UNREGISTER_ESXI, std::vector<uint8_t>(64, 'e'), 11},
      {"an attach cut short", OSQ_STORAGE_ATTACH_LV_TARGET, std::vector<uint8_t>(807), 21},
      {"a login change of 511 bytes", OSQ_CONSOLE_SET_LOGIN, std::vector<uint8_t>(511), 1},
      {"an empty new login", OSQ_CONSOLE_SET_LOGIN, std::vector<uint8_t>(512), 1},
      {"a code it does not know", 0x9999, {}, 1},
  };
  // All rows go over the same connection, so after each refusal the server must still read the
  // next frame from its right beginning.
  for (const Row& row : rows) EXPECT_EQ(statusOf(ask(row.code, row.payload, row.target)), 1) << row.what;
  close(s);
  // Two of the rows were login changes, so the stored login is checked to be the one the test
  // began with.
  EXPECT_NE(ReadInventory().find("login\tadmin\tSecret1\n"), std::string::npos);
}

}  // namespace
