// Backup agents: their server lists (Hyper-V and ESX servers), job lists and status answers.
#include "console/backup/model/agent_info.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "console/backup/client/command_codes.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "server_fixtures.h"

namespace {

using namespace backup_fixtures;

constexpr uint32_t kHyperV = BackupServerListEntry::kTypeHyperV;
constexpr uint32_t kEsx = BackupServerListEntry::kTypeEsx;

class BackupModelAgent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseEnglish(); }
  BackupModelAgent()
      : agent_(new AgentInfo(AgentEntry(42), HostID("backup1", "10.9.0.1", "3266"))),
        resolver_({{"10.0.0.5", "esx-five.lab"}, {"a.b.c.d", "four-labels"}},
                  {{"esx01", "10.0.0.7"}}) {}

  // Delivers `payload` with a new pending command of `commandCode`, returns the command.
  SharedPtr<QuarlenCommand> Deliver(uint32_t code, const Bytes& payload,
                                    uint32_t commandCode = OSQ_CLIENT_GET_SERVERS) {
    SharedPtr<QuarlenCommand> command = Pending(commandCode);
    agent_->Notify(code, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()), command);
    return command;
  }
  static bool Completed(const SharedPtr<QuarlenCommand>& command, int32_t result) {
    return command->IsHandled() && command->GetResponse()->GetResult() == result;
  }

  SharedPtr<AgentInfo> agent_;
  TableResolver resolver_;
};

TEST_F(BackupModelAgent, TheSecondOfTwoHyperVEntriesIsTheAgentsHypervisor) {
  const auto command = Deliver(OSQ_CLIENT_GET_SERVERS_RESULT,
                               CountedList({ServerEntry(kHyperV, "hv-a", "host-a"),
                                            ServerEntry(kHyperV, "hv-b", "host-b")}));
  ASSERT_NE(agent_->GetHypervisor().Get(), nullptr);
  EXPECT_EQ(agent_->GetHypervisor()->GetName(), "hv-b");
  EXPECT_EQ(agent_->GetHypervisor()->GetAgentID(), 42u);
  EXPECT_TRUE(agent_->GetESXServers()->empty());
  EXPECT_TRUE(Completed(command, QuarlenResponse::kResultSuccess));
}

TEST_F(BackupModelAgent, AListWithoutEntriesLeavesNoServers) {
  Deliver(OSQ_CLIENT_GET_SERVERS_RESULT,
          CountedList({ServerEntry(kHyperV, "hv", "host"), ServerEntry(kEsx, "esx", "esx01")}));
  ASSERT_NE(agent_->GetHypervisor().Get(), nullptr);
  const auto command = Deliver(OSQ_CLIENT_GET_SERVERS_RESULT, CountedList({}));
  EXPECT_EQ(agent_->GetHypervisor().Get(), nullptr);
  EXPECT_TRUE(agent_->GetESXServers()->empty());
  EXPECT_TRUE(Completed(command, QuarlenResponse::kResultSuccess));
}

// The host text decides which half of the identity is resolved; the port is always 9090.
TEST_F(BackupModelAgent, AnEsxHostGetsItsIdentityFromItsHostText) {
  struct Case {
    std::string host;
    std::string hostName;
    std::string address;
  };
  const Case cases[] = {
      {"10.0.0.5", "esx-five.lab", "10.0.0.5"},  // an address gets its reverse name
      {"esx01", "esx01", "10.0.0.7"},            // a one-label name gets its address
      {"a.b.c.d", "four-labels", "0.0.0.0"},     // four labels count as an address
      {"esx02.lab", "esx02.lab", "0.0.0.0"},     // a name that does not resolve stays a name
  };
  for (const Case& c : cases) {
    Deliver(OSQ_CLIENT_GET_SERVERS_RESULT, CountedList({ServerEntry(kEsx, "esx", c.host)}));
    const SharedPtr<ESXServerList> servers = agent_->GetESXServers();
    ASSERT_EQ(servers->size(), 1u) << c.host;
    const SharedPtr<ESXServer> esx = servers->front();
    EXPECT_EQ(esx->GetHostName(), c.hostName) << c.host;
    EXPECT_EQ(esx->GetIPAddress(), c.address) << c.host;
    EXPECT_EQ(esx->GetHostID().GetPort().GetPort(), 9090) << c.host;
    EXPECT_EQ(esx->GetAgentID(), 42u);
    EXPECT_TRUE(esx->GetBackupServerHostID().IsEqual(HostID("backup1", "10.9.0.1", "3266")));
  }
}

TEST_F(BackupModelAgent, OfTwoEsxEntriesOfOneNameTheLaterStays) {
  Deliver(OSQ_CLIENT_GET_SERVERS_RESULT,
          CountedList({ServerEntry(kEsx, "esx", "10.0.0.5"), ServerEntry(kEsx, "esx", "esx01"),
                       ServerEntry(7, "other", "elsewhere")}));
  const SharedPtr<ESXServerList> servers = agent_->GetESXServers();
  ASSERT_EQ(servers->size(), 1u);
  EXPECT_EQ(servers->front()->GetIPAddress(), "10.0.0.7");
  EXPECT_EQ(agent_->GetHypervisor().Get(), nullptr) << "an entry of another type adds nothing";
}

TEST_F(BackupModelAgent, AServerListShorterThanItsCountIsDroppedWhole) {
  Deliver(OSQ_CLIENT_GET_SERVERS_RESULT, CountedList({ServerEntry(kHyperV, "hv", "host")}));
  LogLines log;
  for (Bytes lying : {Bytes{1, 0}, CountedList({ServerEntry(kEsx, "esx", "esx01")})}) {
    if (lying.size() > 4) backup_wire::WriteU32(lying, 0, 2);
    const auto command = Deliver(OSQ_CLIENT_GET_SERVERS_RESULT, lying);
    EXPECT_FALSE(command->IsHandled()) << lying.size();
  }
  Bytes huge = CountedList({ServerEntry(kEsx, "esx", "esx01")});
  backup_wire::WriteU32(huge, 0, 0xFFFFFFFF);
  EXPECT_FALSE(Deliver(OSQ_CLIENT_GET_SERVERS_RESULT, huge)->IsHandled());
  ASSERT_NE(agent_->GetHypervisor().Get(), nullptr) << "the earlier list stands";
  EXPECT_TRUE(agent_->GetESXServers()->empty());
  EXPECT_TRUE(log.Has("Server list dropped: count 2 needs 276 bytes, 140 received")) << log.Text();
}

TEST_F(BackupModelAgent, JobListsAreReadInWholeRecords) {
  Bytes two = JobRecord(7, "web", 50, 200);
  Append(two, JobRecord(8, "db", 0, 0));
  ASSERT_EQ(two.size(), 2030u);
  LogLines log;
  auto command = Deliver(OSQ_CLIENT_STAT, two, OSQ_CLIENT_GET_STAT);
  SharedPtr<JobList> jobs(new JobList());
  agent_->AppendJobs(jobs);
  ASSERT_EQ(jobs->size(), 2u);
  EXPECT_EQ((*jobs)[0]->GetID(), 7u);
  EXPECT_EQ((*jobs)[0]->GetAgentID(), 42u);
  EXPECT_EQ((*jobs)[1]->GetMachineName(), "db");
  EXPECT_TRUE(Completed(command, QuarlenResponse::kResultSuccess));
  EXPECT_TRUE(log.Has("AgentInfo id=42 received 2 jobs")) << log.Text();
  EXPECT_TRUE(log.Has("Job id=7 machine=web percent=25")) << log.Text();

  command = Deliver(OSQ_CLIENT_STAT, Bytes(1014), OSQ_CLIENT_GET_STAT);
  SharedPtr<JobList> none(new JobList());
  agent_->AppendJobs(none);
  EXPECT_TRUE(none->empty()) << "the list is replaced, not added to";
  EXPECT_TRUE(Completed(command, QuarlenResponse::kResultSuccess));
  EXPECT_EQ(jobs->size(), 2u) << "a list handed out never changes";
  agent_->AppendJobs(SharedPtr<JobList>());
}

TEST_F(BackupModelAgent, AnEnumerateAnswerCompletesUnread) {
  EXPECT_TRUE(Completed(Deliver(OSQ_CLIENT_ESXI_ENUMERATE_RESULT, {}, OSQ_CLIENT_ESXI_ENUMERATE),
                        QuarlenResponse::kResultSuccess));
}

// Only a stop-job command is completed by a success; a failure completes any command.
TEST_F(BackupModelAgent, StatusAnswersCompleteAStopJobOrAFailure) {
  struct Case {
    uint32_t commandCode;
    uint32_t status;
    bool handled;
    int32_t result;
  };
  const Case cases[] = {
      {OSQ_CLIENT_STOP_JOB, 0, true, QuarlenResponse::kResultSuccess},
      {OSQ_CLIENT_STOP_JOB, 1, true, QuarlenResponse::kResultFailed},
      {OSQ_CLIENT_STOP_JOB, 2, false, QuarlenResponse::kResultFailed},
      {OSQ_CLIENT_START_JOB, 0, false, QuarlenResponse::kResultFailed},
      {OSQ_CLIENT_START_JOB, 1, true, QuarlenResponse::kResultFailed},
  };
  for (const Case& c : cases) {
    const auto command = Deliver(OSQ_STATUS_MSG, Status(c.status, 5, "busy"), c.commandCode);
    EXPECT_EQ(command->IsHandled(), c.handled) << c.commandCode << " status " << c.status;
    EXPECT_EQ(command->GetResponse()->GetResult(), c.result) << c.commandCode << " " << c.status;
  }
  EXPECT_EQ(Deliver(OSQ_STATUS_MSG, Status(1, 1001, "x"), OSQ_CLIENT_STOP_JOB)->GetResponse()->GetResult(),
            QuarlenResponse::kResultFailedCode1001);
}

// The transport holds its callback lock for a whole delivery, so a delivery never waits for a
// resolver: a host is resolved by the first caller that needs it, once, while the agent, its ESX
// servers and their answers go on; machines stored meanwhile get the identity too.
TEST_F(BackupModelAgent, AnEsxHostIsResolvedByItsFirstReaderNeverByTheDelivery) {
  std::atomic<int> lookups{0};
  os::Event resolving(os::EventReset::kManual, false);
  os::Event release(os::EventReset::kManual, false);
  const EsxHostResolver previous = SetEsxHostResolver(EsxHostResolver{
      nullptr, [&](std::string_view) {
        ++lookups;
        resolving.Set();
        os::WaitForOne(release, 30000);
        return std::string("10.0.0.8");
      }});
  const auto servers = Deliver(OSQ_CLIENT_GET_SERVERS_RESULT,
                               CountedList({ServerEntry(kEsx, "slow", "slow-esx")}));
  EXPECT_TRUE(Completed(servers, QuarlenResponse::kResultSuccess));
  EXPECT_EQ(lookups, 0) << "the delivery looked a name up";
  ASSERT_EQ(agent_->GetESXServers()->size(), 1u);
  const SharedPtr<ESXServer> esx = agent_->GetESXServers()->front();

  std::vector<std::thread> readers;
  std::vector<std::string> addresses(3);
  for (std::string& address : addresses)
    readers.emplace_back([&esx, &address] { address = esx->GetIPAddress(); });
  ASSERT_EQ(os::WaitForOne(resolving, 10000), os::kWaitObject0);
  // While the lookup runs, deliveries to the agent and to the host itself are handled at once.
  EXPECT_TRUE(Completed(Deliver(OSQ_CLIENT_STAT, {}, OSQ_CLIENT_GET_STAT),
                        QuarlenResponse::kResultSuccess));
  const SharedPtr<QuarlenCommand> machines = Pending(OSQ_CLIENT_GET_VIRTUAL_MACHINES);
  const Bytes web = Machines({"web"});
  esx->Notify(OSQ_CLIENT_VHOST_INFO, 0, 0, web.data(), static_cast<uint32_t>(web.size()), machines);
  EXPECT_TRUE(Completed(machines, QuarlenResponse::kResultSuccess));
  EXPECT_EQ(esx->GetName(), "slow");
  release.Set();
  for (std::thread& reader : readers) reader.join();
  SetEsxHostResolver(previous);

  EXPECT_EQ(lookups, 1) << "concurrent first readers share one lookup";
  for (const std::string& address : addresses) EXPECT_EQ(address, "10.0.0.8");
  EXPECT_EQ(esx->GetHostName(), "slow-esx");
  const SharedPtr<VirtualHostInfo> stored = esx->FindVirtualMachine("web");
  ASSERT_NE(stored.Get(), nullptr);
  EXPECT_TRUE(stored->GetHostID().IsEqual(HostID("slow-esx", "10.0.0.8", "9090")));
}

}  // namespace
