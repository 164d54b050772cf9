// A backup server's object: its state, login and flags, and the lookups across its agents,
// Hyper-V and ESX servers, virtual machines and storage pools.
#include "console/backup/model/backup_server.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "console/backup/client/command_codes.h"
#include "console/model/lumivane_product_descriptor.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "server_fixtures.h"

namespace {

using namespace backup_fixtures;


class BackupModelServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseEnglish(); }
  BackupModelServer()
      : server_(new BackupServer(HostID("backup1", "10.9.0.1", "3266"))),
        resolver_({}, {{"esx01", "10.0.0.7"}, {"esx02", "10.0.0.8"}}) {}

  static void Deliver(ICallbackNotify& receiver, uint32_t code, const Bytes& payload,
                      uint32_t commandCode = OSQ_TEST_PING) {
    receiver.Notify(code, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()),
                    Pending(commandCode));
  }
  // Three agents: 21 with a Hyper-V server hosting "vm1", 22 with the ESX servers esx01 (hosting
  // "vm2") and esx02, 23 with nothing; one online pool.
  void FillClients() {
    Deliver(*server_, OSQ_BACKUP_SERVER_CLIENTS_LIST,
            CountedList({ClientEntry(kAgent, 21, true), ClientEntry(kAgent, 22, true),
                         ClientEntry(kAgent, 23, true), ClientEntry(kPool, 11, true)}));
    Deliver(*server_->GetAgent(0), OSQ_CLIENT_GET_SERVERS_RESULT,
            CountedList({ServerEntry(BackupServerListEntry::kTypeHyperV, "hv", "hvhost")}));
    Deliver(*server_->GetAgent(0)->GetHypervisor(), OSQ_CLIENT_VHOST_INFO,
            Machines({"vm1"}, "hvhost", PARAM_OSQ_CLIENT_VHOST_INFO::kHostHyperV));
    Deliver(*server_->GetAgent(1), OSQ_CLIENT_GET_SERVERS_RESULT,
            CountedList({ServerEntry(BackupServerListEntry::kTypeEsx, "esx-b", "esx02"),
                         ServerEntry(BackupServerListEntry::kTypeEsx, "esx-a", "esx01")}));
    Deliver(*server_->FindESXServerByName("esx-a"), OSQ_CLIENT_VHOST_INFO, Machines({"vm2"}));
    Bytes jobs = JobRecord(1, "vm1", 0, 0);
    Deliver(*server_->GetAgent(0), OSQ_CLIENT_STAT, jobs);
    Append(jobs, JobRecord(2, "vm2", 0, 0));
    Deliver(*server_->GetAgent(1), OSQ_CLIENT_STAT, jobs);
  }

  SharedPtr<BackupServer> server_;
  TableResolver resolver_;
};

TEST_F(BackupModelServer, ANewServerIsNotConnectedAndWarnsOfItsPools) {
  BackupServer fresh;
  EXPECT_FALSE(fresh.HasHostID());
  EXPECT_EQ(fresh.GetState(), BackupServer::kStateNotConnected);
  EXPECT_TRUE(fresh.IsShowStoragePoolWarning());
  EXPECT_FALSE(fresh.IsPasswordSaved());
  EXPECT_FALSE(fresh.IsAutoconnect());
  EXPECT_EQ(fresh.GetConnection(), 0u);
  EXPECT_EQ(fresh.GetSessionID(), 0u);
  EXPECT_EQ(fresh.GetTargetID(), 0u);
  EXPECT_EQ(fresh.GetVersionInfo().bytes, BackupServerVersionInfo().bytes);
  EXPECT_NE(fresh.GetProductDescriptor().Get(), nullptr);
  EXPECT_TRUE(fresh.GetEvents()->empty());
  ASSERT_NE(fresh.GetEventRuleDescriptor().Get(), nullptr);
  EXPECT_TRUE(fresh.GetEventRuleDescriptor()->IsValid());
  EXPECT_EQ(fresh.GetEventRuleDescriptor()->GetAction()->GetType(), "smtp");
}

TEST_F(BackupModelServer, IdentityComparisons) {
  EXPECT_TRUE(server_->IsHostID(HostID("BACKUP1", "10.9.0.1", "3266")));
  EXPECT_FALSE(server_->IsHostID(HostID("backup1", "10.9.0.1", "3267")));
  EXPECT_TRUE(server_->IsSameServer(SharedPtr<BackupServer>(new BackupServer(HostID("", "10.9.0.1", "3266")))));
  EXPECT_FALSE(server_->IsSameServer(SharedPtr<BackupServer>()));
  EXPECT_TRUE(server_->HasValueText(" backup1 ( 10.9.0.1 ) : 3266"));
  EXPECT_FALSE(server_->HasValueText(" BACKUP1 ( 10.9.0.1 ) : 3266")) << "case counts";
}

TEST_F(BackupModelServer, IndexesPastTheEndGiveNothingAndNegativeOnesAreRefused) {
  FillClients();
  EXPECT_EQ(server_->GetAgent(server_->GetAgentCount()).Get(), nullptr);
  EXPECT_EQ(server_->GetStoragePool(server_->GetStoragePoolCount()).Get(), nullptr);
  EXPECT_NE(server_->GetStoragePool(0).Get(), nullptr);
  EXPECT_THROW(server_->GetAgent(-1), std::invalid_argument);
  EXPECT_THROW(server_->GetStoragePool(-1), std::invalid_argument);
  EXPECT_EQ(server_->FindAgent(22)->GetClientID(), 22u);
  EXPECT_EQ(server_->FindAgent(99).Get(), nullptr);
}

TEST_F(BackupModelServer, GatheringGoesAgentByAgent) {
  FillClients();
  const SharedPtr<HypervisorList> hypervisors = server_->GetHypervisors();
  ASSERT_EQ(hypervisors->size(), 3u);
  EXPECT_NE((*hypervisors)[0].Get(), nullptr);
  EXPECT_EQ((*hypervisors)[1].Get(), nullptr);
  EXPECT_EQ((*hypervisors)[2].Get(), nullptr);
  const SharedPtr<ESXServerList> esx = server_->GetESXServers();
  ASSERT_EQ(esx->size(), 2u);
  EXPECT_EQ((*esx)[0]->GetName(), "esx-a");
  const SharedPtr<JobList> jobs = server_->GetJobs();
  ASSERT_EQ(jobs->size(), 3u);
  EXPECT_EQ((*jobs)[0]->GetAgentID(), 21u);
  EXPECT_EQ((*jobs)[2]->GetID(), 2u);
  EXPECT_EQ(server_->FindHypervisor("hv").Get(), (*hypervisors)[0].Get());
  EXPECT_EQ(server_->FindHypervisor("HV").Get(), nullptr);
  EXPECT_EQ(server_->FindESXServer(HostID("esx01", "10.0.0.7", "9090"))->GetName(), "esx-a");
  EXPECT_EQ(server_->FindESXServer(HostID("esx01", "10.0.0.7", "9091")).Get(), nullptr);
  EXPECT_EQ(server_->FindESXServerByName("esx-c").Get(), nullptr);
}

TEST_F(BackupModelServer, VirtualMachinesAreFoundOnHyperVByFullNameThenOnEsxByName) {
  FillClients();
  struct Case {
    std::string name;
    std::string found;  // the machine's name; empty for none
  };
  const Case cases[] = {{"vm1@hvhost", "vm1"}, {"vm1", ""}, {"vm2", "vm2"},
                        {"vm2@esx1", ""},      {"", ""},    {"nothing", ""}};
  for (const Case& c : cases) {
    const SharedPtr<VirtualHostInfo> machine = server_->FindVirtualMachine(c.name);
    EXPECT_EQ(machine.Get() != nullptr ? machine->GetName() : std::string(), c.found) << c.name;
  }
  EXPECT_EQ(server_->FindVirtualMachine("vm2")->GetAgentID(), 22u);
}

TEST_F(BackupModelServer, NotConnectedEmptiesThePoolsClearsTheTriggerAndKeepsTheAgents) {
  FillClients();
  int fired = 0;
  server_->SetTrigger(SharedPtr<DataTrigger>(new DataTrigger([&] { ++fired; })));
  server_->NotifyUpdate();
  EXPECT_EQ(fired, 1);
  server_->SetState(BackupServer::kStateConnected);
  EXPECT_EQ(server_->GetState(), BackupServer::kStateConnected);
  EXPECT_EQ(server_->GetStoragePoolCount(), 1);
  server_->NotifyUpdate();
  EXPECT_EQ(fired, 2);
  server_->SetState(BackupServer::kStateNotConnected);
  EXPECT_EQ(server_->GetStoragePoolCount(), 0);
  EXPECT_EQ(server_->GetAgentCount(), 3);
  server_->NotifyUpdate();
  EXPECT_EQ(fired, 2) << "the trigger went with the connection";
}

TEST_F(BackupModelServer, ATriggerMayClearItselfWhileItFires) {
  int fired = 0;
  BackupServer* server = server_.Get();
  server_->SetTrigger(SharedPtr<DataTrigger>(new DataTrigger([&] {
    ++fired;
    server->ClearTrigger();
  })));
  server_->NotifyUpdate();
  server_->NotifyUpdate();
  EXPECT_EQ(fired, 1);
  DataTrigger().Fire();  // a trigger without a call does nothing
}

// A trigger that reads the server while it fires, and a disconnection meanwhile: each waits
// for the other's lock unless the disconnection clears the trigger after its own lock.
TEST_F(BackupModelServer, ADisconnectionWhileTheTriggerReadsTheServerEnds) {
  BackupServer* server = server_.Get();
  server_->SetState(BackupServer::kStateConnected);
  os::Event firing(os::EventReset::kManual, false);
  os::Event done(os::EventReset::kManual, false);
  server_->SetTrigger(SharedPtr<DataTrigger>(new DataTrigger([&] {
    firing.Set();
    while (server->GetState() != BackupServer::kStateNotConnected) std::this_thread::yield();
  })));
  std::thread fire([&] { server->NotifyUpdate(); });
  std::thread disconnect([&] {
    os::WaitForOne(firing, 10000);
    server->SetState(BackupServer::kStateNotConnected);
    done.Set();
  });
  const bool ended = os::WaitForOne(done, 10000) == os::kWaitObject0;
  if (!ended) {
    fire.detach();
    disconnect.detach();
    FAIL() << "the disconnection and the firing trigger wait for each other";
  }
  fire.join();
  disconnect.join();
  server_->NotifyUpdate();  // the trigger is gone
}

TEST_F(BackupModelServer, TheLoginIsKeptInClearInMemory) {
  server_->SetLastLogin("operator", "S3cret!");
  EXPECT_EQ(server_->GetLastLoginName(), "operator");
  EXPECT_EQ(server_->GetLastLoginPassword(), "S3cret!");
  server_->SetPasswordSaved(true);
  server_->SetAutoconnect(true);
  server_->SetShowStoragePoolWarning(false);
  EXPECT_TRUE(server_->IsPasswordSaved());
  EXPECT_TRUE(server_->IsAutoconnect());
  EXPECT_FALSE(server_->IsShowStoragePoolWarning());
  SharedPtr<LumivaneProductDescriptor> product = LumivaneProductDescriptor::ParseIdentification("Quarlen");
  server_->SetProductDescriptor(product);
  EXPECT_EQ(server_->GetProductDescriptor().Get(), product.Get());
}

}  // namespace
