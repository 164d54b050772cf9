// Hyper-V servers, their physical host and their virtual machines.
#include "console/backup/model/hypervisor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "console/backup/client/client_entries.h"
#include "console/backup/model/physical_host_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "record_fixtures.h"

namespace {

using namespace backup_fixtures;

// Builds one machine record at fixed byte offsets. The vector starts zeroed, so a text shorter
// than its field is followed by zeros and bytes not written here stay 0. The last field ends at
// 1220 + 288 = 1508, the record's full size.
Bytes MachineRecord(uint32_t type, const std::string& name, const std::string& host, uint32_t state,
                    const std::string& hardware = "") {
  Bytes record(PARAM_OSQ_CLIENT_VHOST_INFO::kSize);
  backup_wire::WriteU32(record, 0, type);
  Text(record, 4, 260, name);
  Text(record, 264, 260, "C:\\VMs\\" + name);
  Text(record, 524, 64, "id-" + name);
  // The "name@host" text serves as both the machine's full name and its key.
  Text(record, 588, 256, name + "@" + host);
  Text(record, 844, 32, "10.1.2.3");
  Text(record, 876, 260, "Debian");
  backup_wire::WriteU32(record, 1136, state);
  backup_wire::WriteU32(record, 1140, 4096);
  Text(record, 1148, 64, host);
  // 40 GiB is 42949672960 bytes, more than 32 bits can hold, so a reader that took only half of
  // the field would show.
  backup_wire::WriteU64(record, 1212, 40ull << 30);
  Text(record, 1220, 288, hardware);
  return record;
}

// Builds the machine from the record alone, with no server or agent around it. That is why such a
// machine has agent id 0 and an empty host identity.
VirtualHostInfo HostedMachine(uint32_t type, uint32_t state, const std::string& hardware = "") {
  PARAM_OSQ_CLIENT_VHOST_INFO record;
  record.Assign(MachineRecord(type, "web", "esx1", state, hardware));
  return VirtualHostInfo(record);
}

// OSQ_CLIENT_INFO: the host record and `volumes` volume records, announcing `count`.
Bytes HostInfo(const std::string& server, uint32_t count, int volumes) {
  Bytes payload(PhysicalHostInfo::kVolumesOffset);
  Text(payload, 132, 128, server);
  // The count is written as given and not derived from the volumes appended, so a test can
  // announce more than it sends.
  backup_wire::WriteU32(payload, 260, count);
  Text(payload, 264, 128, "Contoso");
  // The processor count, at byte 460.
  backup_wire::WriteU32(payload, 264 + 196, 8);
  for (int i = 0; i < volumes; ++i)
    Append(payload, Volume(i == 0 ? u"C:\\" : u"D:\\", 100 + i, 50, 1));
  return payload;
}

// One Hyper-V server per test, built from a list entry and its agent. Tests feed it messages
// through Deliver() and read the results back through its getters, which must keep working before
// the first host information has arrived.
class BackupRecordsHypervisor : public ::testing::Test {
 protected:
  // Captions and failure messages are compared as English text, so the language is set before the
  // first test runs.
  static void SetUpTestSuite() { UseEnglish(); }
  BackupRecordsHypervisor() : hypervisor_(Entry(), Agent()) {}
  // The name takes 64 bytes from byte 4 and the host 64 bytes from byte 68. The two differ here so
  // that a getter reading the wrong one is noticed.
  static BackupServerListEntry Entry() {
    BackupServerListEntry entry;
    backup_wire::WriteU32(entry.bytes, 0, 1);
    backup_wire::WriteText(entry.bytes, 4, 64, "HV01");
    backup_wire::WriteText(entry.bytes, 68, 64, "hv01.example.org");
    return entry;
  }
  // Agent 44, with the byte at 8 set to 1 to mark it as online.
  static BACKUP_SERVER_CLIENT_INFO Agent() {
    BACKUP_SERVER_CLIENT_INFO agent;
    backup_wire::WriteU32(agent.bytes, 0, 2);
    backup_wire::WriteU32(agent.bytes, 4, 44);
    agent.bytes[8] = 1;
    return agent;
  }
  // Hands the message to the server with a pending command of commandCode and returns that
  // command, so a test can tell a completed command from one left waiting.
  SharedPtr<QuarlenCommand> Deliver(uint32_t code, const Bytes& payload, uint32_t commandCode) {
    const SharedPtr<QuarlenCommand> command = Pending(commandCode);
    hypervisor_.Notify(code, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()), command);
    return command;
  }
  Hypervisor hypervisor_;
};

TEST_F(BackupRecordsHypervisor, SupportAndStateCaptions) {
  // For type 11 the hardware text decides: the number after "vmx-" must be at least 7, so "vmx-06"
  // is unsupported and "vmx-07" is not. It may stand later in the text, as in "hw vmx-08". No
  // digits means unsupported, and a number too large for 64 bits still counts as high enough.
  // Types 10 and 2 ignore the hardware. An unsupported machine shows that caption in place of its
  // state.
  const struct Case {
    uint32_t type;
    uint32_t state;
    const char* hardware;
    bool supported;
    const char* text;
  } cases[] = {
      {11, 2, "vmx-04", false, "unsupported"},
      {11, 3, "vmx-06", false, "unsupported"},
      {11, 2, "vmx-07", true, "Online"},
      {11, 3, "vmx-10", true, "Offline"},
      {11, 2, "hw vmx-08", true, "Online"},
      {11, 2, "vmx-", false, "unsupported"},
      {11, 2, "vmx-x9", false, "unsupported"},
      {11, 2, "", false, "unsupported"},
      {11, 2, "vmx-99999999999999999999", true, "Online"},
      {10, 2, "", true, "Online"},
      {10, 2, "vmx-01", true, "Online"},
      {2, 0x8000, "", true, "Paused"},
      {2, 0x8001, "", true, "Suspended"},
      {2, 0x8002, "", true, "Starting..."},
      {2, 0x8003, "", true, "Unknown"},
      {2, 0x8006, "", true, "Snapshotting"},
      {2, 0x8008, "", true, "Pausing"},
      {2, 0x8009, "", true, "Resuming"},
      {2, 0, "", true, "Unknown"},
  };
  for (const Case& c : cases) {
    const VirtualHostInfo machine = HostedMachine(c.type, c.state, c.hardware);
    EXPECT_EQ(machine.IsSupported(), c.supported) << c.type << " " << c.hardware;
    EXPECT_EQ(machine.GetStateText(), c.text)
        << c.type << " " << std::hex << c.state << " " << c.hardware;
  }
}

TEST_F(BackupRecordsHypervisor, MachineFieldsKindsAndNames) {
  const VirtualHostInfo machine = HostedMachine(10, 3);
  // The record types map to kinds 0 for 10, 1 for 2 and 2 for 11. Types 10 and 11 share the name
  // "ESX", so only the kind tells them apart, and an unknown type such as 5 has an empty name.
  EXPECT_EQ(machine.GetHypervisorKind(), 0);
  EXPECT_EQ(machine.GetHypervisorName(), "ESX");
  EXPECT_EQ(HostedMachine(2, 3).GetHypervisorKind(), 1);
  EXPECT_EQ(HostedMachine(2, 3).GetHypervisorName(), "Hyper-V");
  EXPECT_EQ(HostedMachine(11, 3).GetHypervisorKind(), 2);
  EXPECT_EQ(HostedMachine(11, 3).GetHypervisorName(), "ESX");
  EXPECT_EQ(HostedMachine(5, 3).GetHypervisorName(), "");
  EXPECT_EQ(machine.GetFullName(), "web@esx1");
  // The full name is compared exactly: added spaces or another case do not match.
  EXPECT_TRUE(machine.IsFullName("web@esx1"));
  EXPECT_FALSE(machine.IsFullName("web @ esx1"));
  EXPECT_FALSE(machine.IsFullName("WEB@esx1"));
  EXPECT_EQ(machine.GetName(), "web");
  EXPECT_EQ(machine.GetPath(), "C:\\VMs\\web");
  EXPECT_EQ(machine.GetMachineID(), "id-web");
  EXPECT_EQ(machine.GetMachineKey(), "web@esx1");
  EXPECT_EQ(machine.GetIPAddress(), "10.1.2.3");
  EXPECT_EQ(machine.GetOS(), "Debian");
  EXPECT_EQ(machine.GetMemory(), 4096u);
  EXPECT_EQ(machine.GetFullSize(), 40ull << 30);
  EXPECT_EQ(machine.GetAgentID(), 0u);
  EXPECT_TRUE(machine.GetHostID().IsEmpty());
  // Actions 1 to 7 have a text; 0, 8 and 20 show that codes outside that range give an empty one.
  const struct {
    uint32_t action;
    const char* text;
  } actions[] = {{1, "start"},   {2, "stop"},   {3, "shutdown"}, {4, "reset"}, {5, "pause"},
                 {6, "suspend"}, {7, "resume"}, {20, ""},        {0, ""},      {8, ""}};
  for (const auto& a : actions)
    EXPECT_EQ(VirtualHostInfo::GetActionText(a.action), a.text) << a.action;
}

// Here a machine message replaces the whole list, where an ESX server adds to it. Each machine
// takes the id 44 of the server's agent.
TEST_F(BackupRecordsHypervisor, MachineListsReplaceTheMachinesWhole) {
  Bytes two = MachineRecord(2, "a", "HV01", 2);
  Append(two, MachineRecord(2, "b", "HV01", 3));
  ASSERT_EQ(two.size(), 3016u);
  const SharedPtr<QuarlenCommand> command =
      Deliver(OSQ_CLIENT_VHOST_INFO, two, OSQ_CLIENT_GET_VIRTUAL_MACHINES);
  EXPECT_TRUE(command->IsHandled());
  const SharedPtr<VirtualMachineList> machines = hypervisor_.GetVirtualMachines();
  ASSERT_EQ(machines->size(), 2u);
  EXPECT_EQ((*machines)[0]->GetName(), "a");
  EXPECT_EQ((*machines)[1]->GetName(), "b");
  EXPECT_EQ((*machines)[0]->GetAgentID(), 44u);
  EXPECT_EQ((*machines)[1]->GetAgentID(), 44u);
  // One byte short of a record: no machine can be read, and the list is still replaced, by an
  // empty one.
  Deliver(OSQ_CLIENT_VHOST_INFO, Bytes(1507), OSQ_CLIENT_GET_VIRTUAL_MACHINES);
  EXPECT_TRUE(hypervisor_.GetVirtualMachines()->empty());
  EXPECT_EQ(machines->size(), 2u) << "a copy handed out does not change";
}

TEST_F(BackupRecordsHypervisor, HostInformationFromTheClientInfo) {
  // Null means that no host information has come yet; a host without volumes gives an empty list
  // instead. Callers have to tell the two apart before they use the pointer.
  EXPECT_EQ(hypervisor_.GetVolumes().Get(), nullptr) << "no host information yet";
  EXPECT_EQ(hypervisor_.GetSysInfo().GetManufacturer(), "");
  EXPECT_EQ(hypervisor_.GetSysInfo().GetProcessorCount(), 0u);
  EXPECT_EQ(hypervisor_.GetServerName(), "");
  EXPECT_EQ(hypervisor_.GetVolumesText("#", "|"), "");
  EXPECT_EQ(hypervisor_.GetName(), "HV01");
  EXPECT_TRUE(hypervisor_.IsName("HV01"));
  EXPECT_FALSE(hypervisor_.IsName("hv01"));
  EXPECT_EQ(hypervisor_.GetHost(), "hv01.example.org");
  EXPECT_EQ(hypervisor_.GetType(), 1u);
  EXPECT_EQ(hypervisor_.GetAgentID(), 44u);
  EXPECT_TRUE(hypervisor_.IsAgentOnline());

  const SharedPtr<QuarlenCommand> command =
      Deliver(OSQ_CLIENT_INFO, HostInfo("HOST-\xC3\xA9", 2, 2), OSQ_CLIENT_GET_INFO);
  EXPECT_TRUE(command->IsHandled());
  EXPECT_EQ(hypervisor_.GetServerName(), "HOST-\xC3\xA9");
  EXPECT_EQ(hypervisor_.GetSysInfo().GetManufacturer(), "Contoso");
  EXPECT_EQ(hypervisor_.GetSysInfo().GetProcessorCount(), 8u);
  const SharedPtr<VolumeList> volumes = hypervisor_.GetVolumes();
  ASSERT_EQ(volumes->size(), 2u);
  EXPECT_EQ((*volumes)[1]->GetName(), "D:\\");
  // The first separator goes between volumes and not after the last one; the second follows every
  // field, the last included.
  EXPECT_EQ(hypervisor_.GetVolumesText("#", "|"), "C:\\|100|50|0|#D:\\|101|50|0|");
  volumes->clear();
  EXPECT_EQ(hypervisor_.GetVolumes()->size(), 2u) << "each call gives a new list";

  Deliver(OSQ_CLIENT_INFO, HostInfo("LIAR", 1000000, 1), OSQ_CLIENT_GET_INFO);
  EXPECT_EQ(hypervisor_.GetVolumes()->size(), 1u)
      << "a count beyond the payload reads what is there";
  Deliver(OSQ_CLIENT_INFO, HostInfo("NONE", 0, 0), OSQ_CLIENT_GET_INFO);
  EXPECT_TRUE(hypervisor_.GetVolumes()->empty());
  Bytes shortRecord = HostInfo("SHORT", 0, 0);
  // One byte less than the fixed part, so the record is dropped, its command stays pending and the
  // name from the record before remains.
  shortRecord.resize(PhysicalHostInfo::kVolumesOffset - 1);
  const SharedPtr<QuarlenCommand> dropped =
      Deliver(OSQ_CLIENT_INFO, shortRecord, OSQ_CLIENT_GET_INFO);
  EXPECT_FALSE(dropped->IsHandled());
  EXPECT_EQ(hypervisor_.GetServerName(), "NONE");
}

// Host records as a backup server may send them, well-formed, short or lying: the reader keeps
// to the bytes received, and a record shorter than its fixed part is dropped.
TEST_F(BackupRecordsHypervisor, HostRecordsAreReadWithinTheBytesReceived) {
  Bytes unterminated = HostInfo("", 0, 0);
  // Fills all 128 bytes of the name and leaves no terminating zero. The count follows directly at
  // byte 260, so a reader looking for the end of the text would run on into it.
  for (std::size_t i = 0; i < 128; ++i) unterminated[132 + i] = 'n';
  Bytes partVolume = HostInfo("PART", 2, 1);
  // The 400 zero bytes stand for the start of a second volume that was cut off. The count says 2,
  // but only the whole volume is read.
  partVolume.resize(partVolume.size() + 400);
  Bytes shortRecord = HostInfo("SHORT", 0, 0);
  shortRecord.resize(PhysicalHostInfo::kVolumesOffset - 1);
  struct Case {
    const char* name;
    Bytes payload;
    bool taken;
    std::string serverName;
    std::size_t volumes;
  };
  // The order matters, because the cases share one server. The two dropped records come last and
  // expect the name and the empty volume list left by the unterminated record before them.
  const Case cases[] = {
      {"two volumes", HostInfo("HOST", 2, 2), true, "HOST", 2},
      {"no volumes", HostInfo("EMPTY", 0, 0), true, "EMPTY", 0},
      {"a count beyond the payload", HostInfo("LIAR", 1000000, 1), true, "LIAR", 1},
      {"the largest count", HostInfo("MAX", 0xFFFFFFFFu, 0), true, "MAX", 0},
      {"a volume cut short", partVolume, true, "PART", 1},
      {"a name filling its field without an end", unterminated, true, std::string(128, 'n'), 0},
      {"a record shorter than its fixed part", shortRecord, false, std::string(128, 'n'), 0},
      {"an empty record", Bytes(), false, std::string(128, 'n'), 0},
  };
  for (const Case& c : cases) {
    const SharedPtr<QuarlenCommand> command = Deliver(OSQ_CLIENT_INFO, c.payload, OSQ_CLIENT_GET_INFO);
    EXPECT_EQ(command->IsHandled(), c.taken) << c.name;
    EXPECT_EQ(hypervisor_.GetServerName(), c.serverName) << c.name;
    EXPECT_EQ(hypervisor_.GetVolumes()->size(), c.volumes) << c.name;
  }
}

// Status 1 completes the command with result 3 and a message that ends in the text sent, without
// the code 1001. Statuses 0 and 2 leave it pending, and so does a message of another kind such as
// OSQ_STORAGE_INFO.
TEST_F(BackupRecordsHypervisor, OnlyAFailedStatusCompletesACommand) {
  EXPECT_FALSE(Deliver(OSQ_STATUS_MSG, Status(0, 0, ""), OSQ_CLIENT_GET_INFO)->IsHandled());
  EXPECT_FALSE(Deliver(OSQ_STATUS_MSG, Status(2, 0, ""), OSQ_CLIENT_GET_INFO)->IsHandled());
  const SharedPtr<QuarlenCommand> failed =
      Deliver(OSQ_STATUS_MSG, Status(1, 1001, "gone"), OSQ_CLIENT_GET_INFO);
  EXPECT_TRUE(failed->IsHandled());
  EXPECT_EQ(failed->GetResponse()->GetResult(), 3);
  EXPECT_EQ(failed->GetResponse()->GetMessage(), "The operation failed! gone");
  EXPECT_FALSE(Deliver(OSQ_STORAGE_INFO, Bytes(2481), OSQ_CLIENT_GET_INFO)->IsHandled());
}

TEST_F(BackupRecordsHypervisor, ReadersKeepWhatTheyTookWhileMessagesReplaceTheHostInformation) {
  // Every host information replaced under a reader frees the one before; what the reader took
  // must stay whole (one or two volumes, the first one "C:\").
  const Bytes one = HostInfo("ONE", 1, 1);
  const Bytes two = HostInfo("TWO", 2, 2);
  // Atomic because the writer sets it while the reading loop polls it.
  std::atomic<bool> stop{false};
  // Only this thread delivers messages. It alternates between the two records, so nearly every
  // delivery replaces information that the reader may just have taken.
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i)
      Deliver(OSQ_CLIENT_INFO, i % 2 == 0 ? one : two, OSQ_CLIENT_GET_INFO);
    stop = true;
  });
  int mixed = 0;
  int reads = 0;
  // The second condition forces at least one pass even if the writer has finished before the loop
  // starts.
  while (!stop || reads == 0) {
    // The list and the name come from two calls, and a message may arrive between them. "ONE" can
    // therefore turn up with two volumes, so the two are checked separately and never against each
    // other.
    const SharedPtr<VolumeList> volumes = hypervisor_.GetVolumes();
    const std::string name = hypervisor_.GetServerName();
    ++reads;
    // Null until the first message is handled. Once a list is there the name is set too, which is
    // why an empty name further down counts as an error.
    if (volumes.Get() == nullptr) continue;
    // The size is tested first, so the first volume is read only from a list that has one.
    if ((volumes->size() != 1 && volumes->size() != 2) || (*volumes)[0]->GetName() != "C:\\")
      ++mixed;
    if (name != "ONE" && name != "TWO") ++mixed;
  }
  // The thread uses this function's locals by reference, and destroying a std::thread that was not
  // joined ends the program, so the join comes before anything is checked.
  writer.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_GT(reads, 0);
}

}  // namespace
