// Two delivery threads fill a backup server and its agents while a reader walks the model: run
// under ThreadSanitizer too (see docs/design.md).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "console/backup/client/command_codes.h"
#include "console/backup/model/backup_servers_storage.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "server_fixtures.h"

namespace {

using namespace backup_fixtures;

// Rounds for each delivery thread. The reader has no count of its own and walks the model until
// both threads are done.
constexpr int kRounds = 300;

// Hands the payload to the receiver as a raw pointer and length, with a fresh pending command for
// each call. The buffer stays the caller's, so the fixtures below are built before the threads
// start and live until both are joined.
void Deliver(ICallbackNotify& receiver, uint32_t code, const Bytes& payload) {
  receiver.Notify(code, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()),
                  Pending(OSQ_TEST_PING));
}

// One thread clears and refills the server while the other feeds the agent and ESX server it finds
// there. The reader may see any stage between, so its checks hold for empty lists too: they test
// whatever is present and never demand that something is.
TEST(BackupModelThreads, TwoDeliveriesAndAReaderShareTheModel) {
  UseEnglish();
  TableResolver resolver({{"10.0.0.5", "esx-five"}}, {});
  BackupServersStorage storage;
  SharedPtr<BackupServer> server(new BackupServer(HostID("backup1", "10.9.0.1", "3266")));
  storage.AddServer(server);
  // One agent, id 21, and one storage pool, id 11. The later bounds come from this list: at most
  // one pool, and one agent at the end.
  const Bytes clients = CountedList({ClientEntry(BACKUP_SERVER_CLIENT_INFO::kTypeAgent, 21, true),
                                     ClientEntry(BACKUP_SERVER_CLIENT_INFO::kTypeStoragePool, 11, true)});
  const Bytes servers = CountedList({ServerEntry(BackupServerListEntry::kTypeHyperV, "hv", "hvhost"),
                                     ServerEntry(BackupServerListEntry::kTypeEsx, "esx", "10.0.0.5")});
  Bytes jobs = JobRecord(1, "vm", 10, 100);
  Append(jobs, JobRecord(2, "vm", 20, 100));
  const Bytes machines = Machines({"vm", "vm2"});
  const Bytes event = EventRecord(3, "event");
  const Bytes version = VersionRecord(2, 3, 1, 0, 2227);

  std::atomic<int> finished{0};
  std::thread serverDelivery([&] {
    for (int i = 0; i < kRounds; ++i) {
      // Emptying the server each round makes agent 21 vanish and return, so lookups on the other
      // threads meet both cases.
      server->ClearClients();
      Deliver(*server, OSQ_BACKUP_SERVER_CLIENTS_LIST, clients);
      Deliver(*server, OSQ_STATUS_EVENT_NOTIFICATION, event);
      Deliver(*server, OSQ_BACKUP_SERVER_VERSION, version);
    }
    ++finished;
  });
  std::thread agentDelivery([&] {
    for (int i = 0; i < kRounds; ++i) {
      // The agent is null when the lookup falls between ClearClients and the next client list. The
      // SharedPtr keeps a found agent alive through both deliveries even if the server drops it
      // meanwhile.
      if (const SharedPtr<AgentInfo> agent = server->FindAgent(21); agent.Get() != nullptr) {
        Deliver(*agent, OSQ_CLIENT_GET_SERVERS_RESULT, servers);
        Deliver(*agent, OSQ_CLIENT_STAT, jobs);
      }
      if (const SharedPtr<ESXServer> esx = server->FindESXServerByName("esx"); esx.Get() != nullptr)
        Deliver(*esx, OSQ_CLIENT_VHOST_INFO, machines);
    }
    ++finished;
  });

  int passes = 0;
  // The second condition forces one pass even when both threads finish before the reader starts,
  // so the checks in the body run at least once.
  while (finished < 2 || passes == 0) {
    ++passes;
    const SharedPtr<JobList> listed = server->GetJobs();
    for (const SharedPtr<JobInfo>& job : *listed) EXPECT_EQ(job->GetAgentID(), 21u);
    const SharedPtr<HypervisorList> hypervisors = server->GetHypervisors();
    for (const SharedPtr<Hypervisor>& hypervisor : *hypervisors) {
      if (hypervisor.Get() != nullptr) {
        EXPECT_EQ(hypervisor->GetName(), "hv");
      }
    }
    const SharedPtr<ESXServerList> esxServers = server->GetESXServers();
    for (const SharedPtr<ESXServer>& esx : *esxServers) EXPECT_EQ(esx->GetHostName(), "esx-five");
    if (const SharedPtr<VirtualHostInfo> machine = server->FindVirtualMachine("vm2"); machine.Get()) {
      EXPECT_EQ(machine->GetAgentID(), 21u);
    }
    const SharedPtr<EventNotificationList> events = server->GetEvents();
    // The reader writes here as well, to event objects that the server may still hold.
    for (const SharedPtr<EventNotification>& shown : *events) shown->SetShown(true);
    EXPECT_LE(server->GetStoragePoolCount(), 1);
    EXPECT_EQ(storage.FindServerByAddress("10.9.0.1").Get(), server.Get());
    xml::XmlDocument document;
    document.Create("storageServers");
    storage.WriteXml(document.GetRoot());
    EXPECT_TRUE(document.GetRoot().GetChild("storageServer/HostId").IsValid());
  }
  // Both lambdas capture locals by reference, so the joins must come before those locals go. They
  // also make the checks below run on a model that no longer changes.
  serverDelivery.join();
  agentDelivery.join();
  EXPECT_GT(passes, 0);
  EXPECT_TRUE(server->GetVersionInfo().IsAccepted());
  EXPECT_LE(server->GetEvents()->size(), BackupServer::kMaxEvents);
  // Exact here, unlike the bounds in the loop: the last round delivered the client list after its
  // ClearClients.
  EXPECT_EQ(server->GetAgentCount(), 1);
}

}  // namespace
