// ESX servers: their machines from virtual-machine and enumerate answers, connect answers,
// status answers and their state.
#include "console/backup/model/esx_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/backup/client/command_codes.h"
#include "server_fixtures.h"

namespace {

using namespace backup_fixtures;

// Each test sends messages to one ESX server through Deliver() and then looks at three things: the
// machines stored, the connect status, and whether the waiting command was completed. The server
// keeps its state between deliveries within a test, so their order matters.
class BackupModelEsxServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseEnglish(); }
  BackupModelEsxServer()
      : resolver_({{"10.0.0.5", "esx-a.lab"}}, {}),
        esx_(new ESXServer(RecordOf<BackupServerListEntry>(
                               ServerEntry(BackupServerListEntry::kTypeEsx, "esx-a", "10.0.0.5")),
                           AgentEntry(42))) {}

  // The two codes are independent: code names the message that arrives, commandCode the command
  // that waits for it. The command is returned so that a test can see whether Notify() completed
  // it or left it pending.
  SharedPtr<QuarlenCommand> Deliver(uint32_t code, const Bytes& payload,
                                    uint32_t commandCode = OSQ_CLIENT_GET_VIRTUAL_MACHINES) {
    SharedPtr<QuarlenCommand> command = Pending(commandCode);
    esx_->Notify(code, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()), command);
    return command;
  }
  std::vector<std::string> MachineNames() const {
    std::vector<std::string> names;
    // The list is held in a local because a range-for over the dereferenced temporary would,
    // before C++23, release the pointer before the first step.
    const SharedPtr<VirtualMachineList> machines = esx_->GetVirtualMachines();
    for (const SharedPtr<VirtualHostInfo>& machine : *machines) names.push_back(machine->GetName());
    return names;
  }
  static bool Completed(const SharedPtr<QuarlenCommand>& command, int32_t result) {
    // The handled check comes first, so the response is read only from a completed command.
    return command->IsHandled() && command->GetResponse()->GetResult() == result;
  }

  // Declared before esx_, so it is built first and destroyed last, and its table is in place for
  // as long as the server exists.
  TableResolver resolver_;
  SharedPtr<ESXServer> esx_;
};

// Machine messages accumulate: "old" stays when "web" and "db" arrive, and the names come back
// sorted. Each machine takes the agent's id 42 and the server's host identity.
TEST_F(BackupModelEsxServer, MachineMessagesAddWholeRecordsToThoseStored) {
  Deliver(OSQ_CLIENT_VHOST_INFO, Machines({"old"}));
  const Bytes two = Machines({"web", "db"});
  // Two records of 1508 bytes each.
  ASSERT_EQ(two.size(), 3016u);
  auto command = Deliver(OSQ_CLIENT_VHOST_INFO, two);
  EXPECT_EQ(MachineNames(), (std::vector<std::string>{"db", "old", "web"}));
  EXPECT_TRUE(Completed(command, QuarlenResponse::kResultSuccess));
  const SharedPtr<VirtualHostInfo> web = esx_->FindVirtualMachine("web");
  ASSERT_NE(web.Get(), nullptr);
  EXPECT_EQ(web->GetAgentID(), 42u);
  EXPECT_TRUE(web->GetHostID().IsEqual(HostID("esx-a.lab", "10.0.0.5", "9090")));
  EXPECT_EQ(esx_->FindVirtualMachine("WEB").Get(), nullptr) << "names are exact";

  // One byte short of a record, so no machine is added, yet the command is completed as a success.
  command = Deliver(OSQ_CLIENT_VHOST_INFO, Bytes(1507));
  EXPECT_EQ(MachineNames().size(), 3u);
  EXPECT_TRUE(Completed(command, QuarlenResponse::kResultSuccess));
}

// Unlike a machine message, an enumerate answer discards what was stored before. A nonzero status
// also empties the list, is kept as the connect status and leaves the command pending.
TEST_F(BackupModelEsxServer, EnumerateAnswersReplaceTheMachinesOrReportAFailure) {
  struct Case {
    const char* what;
    Bytes payload;
    std::vector<std::string> machines;
    uint32_t connectStatus;
    bool handled;
  };
  // In "none follow" the second argument is 0, so the count of 2 after it is ignored. In "status
  // alone" the status 9 sits at byte 4 in little-endian order, and eight bytes are enough to
  // report a failure.
  const Case cases[] = {
      {"machines follow", EnumerateResult(0, 1, 2, Machines({"a", "b"})), {"a", "b"}, 0, true},
      {"none follow", EnumerateResult(0, 0, 2, {}), {}, 0, true},
      {"status 5", EnumerateResult(5, 1, 1, Machines({"a"})), {}, 5, false},
      {"status alone", Bytes{0, 0, 0, 0, 9, 0, 0, 0}, {}, 9, false},
  };
  for (const Case& c : cases) {
    // Stored again for each case, so that an empty result shows that "kept" was removed.
    Deliver(OSQ_CLIENT_VHOST_INFO, Machines({"kept"}));
    const auto command = Deliver(OSQ_CLIENT_ESXI_ENUMERATE_RESULT, c.payload, OSQ_CLIENT_ESXI_ENUMERATE);
    EXPECT_EQ(MachineNames(), c.machines) << c.what;
    EXPECT_EQ(esx_->GetConnectStatus(), c.connectStatus) << c.what;
    EXPECT_EQ(command->IsHandled(), c.handled) << c.what;
    if (c.handled) {
      EXPECT_EQ(command->GetResponse()->GetResult(), QuarlenResponse::kResultSuccess);
    }
  }
}

// An answer that does not hold what it announces changes nothing and completes nothing.
TEST_F(BackupModelEsxServer, ShortEnumerateAnswersAreDropped) {
  Deliver(OSQ_CLIENT_VHOST_INFO, Machines({"kept"}));
  // Sets the connect status to 3, a value that the dropped answers below would change to 0 if they
  // were taken.
  Deliver(OSQ_CLIENT_ESXI_CONNECT_RESULT, Bytes{3, 0, 0, 0}, OSQ_CLIENT_ESXI_CONNECT);
  // Announces three machines and carries two. The part before the machines takes 540 bytes, so 540
  // + 3 * 1508 = 5064 are needed and 540 + 2 * 1508 = 3556 are there, the numbers in the log line
  // below.
  Bytes cut = EnumerateResult(0, 1, 3, Machines({"a", "b"}));
  Bytes countOutside = EnumerateResult(0, 1, 1, {});
  // Ends well before byte 540, where the first machine would start.
  countOutside.resize(282);
  // This count times 1508 does not fit in 32 bits, so the size needed has to be worked out in a
  // wider type before it is compared.
  Bytes huge = EnumerateResult(0, 1, 0xFFFFFFFF, Machines({"a"}));
  LogLines log;
  // The six-byte answer ends inside the status at byte 4. The one of 13 bytes has a status of zero
  // but stops short of the rest of the fixed part.
  for (const Bytes& payload : {cut, countOutside, huge, Bytes{0, 0, 0, 0, 0, 0}, Bytes(13)}) {
    const auto command = Deliver(OSQ_CLIENT_ESXI_ENUMERATE_RESULT, payload, OSQ_CLIENT_ESXI_ENUMERATE);
    EXPECT_FALSE(command->IsHandled()) << payload.size();
  }
  EXPECT_EQ(MachineNames(), std::vector<std::string>{"kept"});
  EXPECT_EQ(esx_->GetConnectStatus(), 3u);
  EXPECT_TRUE(log.Has("ESX enumerate result dropped: 5064 bytes needed, 3556 received"))
      << log.Text();
  // No payload at all: nothing happens, not even a log line of a drop.
  const auto empty = Deliver(OSQ_CLIENT_ESXI_ENUMERATE_RESULT, {}, OSQ_CLIENT_ESXI_ENUMERATE);
  EXPECT_FALSE(empty->IsHandled());
  EXPECT_EQ(MachineNames(), std::vector<std::string>{"kept"});
}

// The status is unsigned and only zero is a success. 0x80000000 would be negative as a signed
// number, so a test for "greater than zero" would miss it.
TEST_F(BackupModelEsxServer, AConnectAnswerSucceedsOnlyWithStatusZero) {
  const std::pair<uint32_t, int32_t> cases[] = {
      {0, QuarlenResponse::kResultSuccess}, {1, QuarlenResponse::kResultFailed},
      {0x80000000u, QuarlenResponse::kResultFailed}};
  for (const auto& [status, result] : cases) {
    Bytes payload(4);
    backup_wire::WriteU32(payload, 0, status);
    const auto command = Deliver(OSQ_CLIENT_ESXI_CONNECT_RESULT, payload, OSQ_CLIENT_ESXI_CONNECT);
    EXPECT_TRUE(Completed(command, result)) << status;
    EXPECT_EQ(esx_->GetConnectStatus(), status);
  }
  // Two bytes cannot hold the four-byte status, so the command stays pending and the status of the
  // last case remains.
  EXPECT_FALSE(Deliver(OSQ_CLIENT_ESXI_CONNECT_RESULT, Bytes{1, 0}, OSQ_CLIENT_ESXI_CONNECT)->IsHandled());
  EXPECT_EQ(esx_->GetConnectStatus(), 0x80000000u) << "a short answer is dropped";
}

TEST_F(BackupModelEsxServer, StatusAnswersCompleteARegistrationOrAFailure) {
  struct Case {
    uint32_t commandCode;
    uint32_t status;
    bool handled;
  };
  // A registration is completed by status 0 or 1, an unregistration only by 1. Status 0 leaves an
  // enumerate command pending, since its own result message completes it.
  const Case cases[] = {{OSQ_CLIENT_REGISTER_ESXI, 0, true},   {OSQ_CLIENT_REGISTER_ESXI, 1, true},
                        {OSQ_CLIENT_REGISTER_ESXI, 2, false},  {OSQ_CLIENT_UNREGISTER_ESXI, 0, false},
                        {OSQ_CLIENT_UNREGISTER_ESXI, 1, true}, {OSQ_CLIENT_ESXI_ENUMERATE, 0, false}};
  for (const Case& c : cases) {
    const auto command = Deliver(OSQ_STATUS_MSG, Status(c.status, 3, "no"), c.commandCode);
    EXPECT_EQ(command->IsHandled(), c.handled) << c.commandCode << " status " << c.status;
  }
}

// Losing the connection gives the server a new empty list and leaves the old one alone, so code
// still walking a list it took earlier is not disturbed. Becoming connected keeps the machines.
TEST_F(BackupModelEsxServer, NotConnectedForgetsTheMachines) {
  Deliver(OSQ_CLIENT_VHOST_INFO, Machines({"a"}));
  const SharedPtr<VirtualMachineList> before = esx_->GetVirtualMachines();
  esx_->SetState(ESXServer::kStateConnected);
  EXPECT_EQ(MachineNames().size(), 1u);
  esx_->SetState(ESXServer::kStateNotConnected);
  EXPECT_TRUE(MachineNames().empty());
  EXPECT_EQ(before->size(), 1u) << "a list handed out never changes";
  EXPECT_EQ(esx_->GetState(), ESXServer::kStateNotConnected);
}

// A default-built server has no list entry and no agent, hence agent id 0, and the setters supply
// the rest. Setting the address leaves the host name as it was.
TEST_F(BackupModelEsxServer, AnEmptyServerIsFilledByTheConsole) {
  ESXServer added;
  EXPECT_EQ(added.GetState(), ESXServer::kStateNotConnected);
  EXPECT_EQ(added.GetAgentID(), 0u);
  EXPECT_FALSE(added.IsPasswordSaved());
  added.SetHostID(HostID("esx9", "9090"));
  added.SetIPAddress("10.0.0.9");
  added.SetCredentials("root", "Esx!pw");
  EXPECT_EQ(added.GetHostName(), "esx9");
  EXPECT_EQ(added.GetIPAddress(), "10.0.0.9");
  EXPECT_EQ(added.GetLogin(), "root");
  EXPECT_EQ(added.GetPassword(), "Esx!pw");
  added.SetIPAddress("not an address");
  EXPECT_EQ(added.GetIPAddress(), "0.0.0.0");
}

}  // namespace
