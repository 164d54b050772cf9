// The agent, job, machine and ESX host commands of the backup facade, and the job records its
// builders make, through the real transport library against the local backup server: each
// record byte by byte at its offsets, each command read back from what the server then keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/backup/client/command_codes.h"
#include "console/backup/client/facade/esx_request_records.h"
#include "console/backup/client/facade/job_parameters.h"
#include "console/backup/client/facade/request_records.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/model/agent_info.h"
#include "console/backup/model/archive.h"
#include "console/backup/model/brevisk_log_receiver.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/services/log_manager.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"

namespace {

using backup_jobs::ArchiveAction;
using backup_jobs::BackupChoice;
using backup_jobs::BuiltJob;
using J = _JOBPARAMS;

// Agent 11 runs job 5 and has a Hyper-V host with "web" and an ESX host 10.0.0.7 with "Web01";
// 10.0.0.7 and 10.0.0.9 accept root's logins; one pool with a Hyper-V and an ESX archive.
constexpr char kJobsInventory[] =
    "login\tadmin\tSecret1\n"
    "agent\t11\tonline\n"
    "agent\t12\toffline\n"
    "hyperv\t11\tHV1\thv1.local\n"
    "esx\t11\tESX1\t10.0.0.7\n"
    "machine\thv1.local\tweb\n"
    "machine\t10.0.0.7\tWeb01\n"
    "esxlogin\t10.0.0.7\troot\tEsx!pw-7\n"
    "esxlogin\t10.0.0.9\troot\tEsx!pw-9\n"
    "pool\t21\tonline\t3\tPool A\tC:\\pools\\a\n"
    "archive\t21\tweb\tweb@HV1\tC:\\pools\\a\\web.vhd\n"
    "archive\t21\tWeb01\tWeb01@ESX1\tC:\\pools\\a\\Web01.vmdk\n"
    "job\t11\t5\t2\tweb\n";

// True when every byte outside the [from, to) ranges is zero.
bool ZeroOutside(const J& record, std::initializer_list<std::pair<std::size_t, std::size_t>> kept) {
  // The ranges are half open and may overlap. An empty list demands that all J::kSize bytes are
  // zero. The first stray byte ends the scan with false, so a failing test says that something was
  // written outside the ranges, but not at which offset.
  for (std::size_t i = 0; i < J::kSize; ++i) {
    bool inside = false;
    for (const auto& [from, to] : kept) inside = inside || (i >= from && i < to);
    if (!inside && record.bytes[i] != 0) return false;
  }
  return true;
}

// Each test gets its own server, started on kJobsInventory, and a model already read from it. The
// model is a picture of the server at the time of reading: after a command that changes machines
// or hosts, a test must assign a new Loaded() to model_ before it looks again, because Machine(),
// ArchiveOf() and Agent() search model_ only.
class BackupJobCommands : public backup_transport_testing::BackupTransportTest {
 protected:
  void SetUp() override {
    BackupTransportTest::SetUp();
    // The inventory has to be on disk before the server starts, since the server takes its logins,
    // agents and machines from it.
    WriteInventory(kJobsInventory);
    // A fatal assertion inside a helper only leaves that helper. The macro passes the failure on,
    // so SetUp ends here and does not try to log in to a server that never came up.
    ASSERT_NO_FATAL_FAILURE(StartServer());
    model_ = Loaded();
  }

  // A logged-in model with the server's pools, agents, hosts, machines and archives.
  SharedPtr<BackupServer> Loaded() {
    // Every call makes a new model with its own login, so objects taken from an earlier model stay
    // as they were and can be compared with, or used beside, the new ones.
    const SharedPtr<BackupServer> server = ServerModel();
    ReadWhole(server);
    return server;
  }
  // Lists are held by name: a range over a temporary SharedPtr's object would outlive it.
  SharedPtr<VirtualHostInfo> Machine(const std::string& name) const {
    // Hyper-V hosts are searched before ESX hosts, so a name present on both sides would give the
    // Hyper-V machine. An unknown name gives an empty pointer, which the tests also use to prove
    // that a machine is gone.
    const SharedPtr<HypervisorList> hypervisors = model_->GetHypervisors();
    for (const SharedPtr<Hypervisor>& hyperV : *hypervisors) {
      if (hyperV.Get() == nullptr) continue;  // an agent without a Hyper-V host
      const SharedPtr<VirtualMachineList> machines = hyperV->GetVirtualMachines();
      for (const SharedPtr<VirtualHostInfo>& machine : *machines) {
        if (machine->GetName() == name) return machine;
      }
    }
    const SharedPtr<ESXServerList> esxServers = model_->GetESXServers();
    for (const SharedPtr<ESXServer>& esx : *esxServers) {
      // The condition is the part after the semicolon: the found pointer is tested for null and,
      // if set, returned while it is still in scope.
      if (SharedPtr<VirtualHostInfo> machine = esx->FindVirtualMachine(name); machine.Get()) {
        return machine;
      }
    }
    return {};
  }
  SharedPtr<Archive> ArchiveOf(const std::string& machine) const {
    // Only the first pool is searched, which is enough for the single pool of kJobsInventory.
    // Without any pool this line has nothing to dereference, so call it only on a model that has
    // been read.
    const SharedPtr<ArchiveList> archives = model_->GetStoragePool(0)->GetArchives();
    for (const SharedPtr<Archive>& archive : *archives) {
      if (archive->GetMachineName() == machine) return archive;
    }
    return {};
  }
  // Agent 11, the online one.
  SharedPtr<AgentInfo> Agent() const {
    // The agent is found by its ID and not by position, because the index says nothing about which
    // agent it is. Callers dereference the result, so agent 11 must be online in the inventory.
    for (int i = 0; i < model_->GetAgentCount(); ++i) {
      if (model_->GetAgent(i)->GetClientID() == 11) return model_->GetAgent(i);
    }
    return {};
  }
  // The IDs are as fresh as the call: the agent's statistics are fetched from the server first,
  // and only then are the jobs copied out of the agent. The check is an EXPECT because ASSERT
  // macros cannot be used in a function that returns a value.
  std::vector<uint32_t> JobIds() {
    EXPECT_EQ(BackupFacade::GetClientStatistics(model_, Agent(), Fresh()), 0);
    const SharedPtr<JobList> jobs(new JobList());
    // AppendJobs adds to the list it is given, so a new list is used each time; a reused one would
    // still hold the IDs of the previous call.
    Agent()->AppendJobs(jobs);
    std::vector<uint32_t> ids;
    for (const SharedPtr<JobInfo>& job : *jobs) ids.push_back(job->GetID());
    return ids;
  }

  SharedPtr<BackupServer> model_;
};

// Covers both ways a period comes about: fixed by the backup type, or typed by the user with type
// "5". It then checks one full record down to its unused bytes.
TEST_F(BackupJobCommands, BackupRecordsTakeThePeriodTheIncrementAndTheStartAsEntered) {
  const SharedPtr<VirtualHostInfo> web = Machine("web");
  ASSERT_NE(web.Get(), nullptr);
  struct Case {
    const char* type;
    const char* archiveType;
    uint8_t incremental;
    uint32_t period;
  };
  // The period follows the type alone: "2" gives 1440, "3" gives 10080 (7 times 1440) and "4"
  // gives 43200 (30 times 1440), while "1" and the unknown "9" give 0. The incremental flag needs
  // both fields: it is 0 for type "1" even with archive type "2", and 0 for archive type "1" even
  // with type "2". The unknown archive type "7" counts as incremental.
  const Case cases[] = {{"1", "2", 0, 0}, {"3", "7", 1, 10080}, {"9", "2", 1, 0},
                        {"2", "1", 0, 1440}, {"4", "2", 1, 43200}};
  for (const Case& c : cases) {
    // The third field chooses the start: "1" means at once and leaves the date and time unread,
    // "2" takes the two fields after it. The second field is a typed period and matters for type
    // "5" only.
    BackupChoice choice{c.type, "", "1", "", "", "no", c.archiveType, "nightly"};
    const BuiltJob job = backup_jobs::Backup(*model_, *web, choice);
    ASSERT_TRUE(job.record.has_value()) << job.error;
    EXPECT_EQ(job.record->U8(J::kIncrementalOffset), c.incremental) << c.type << c.archiveType;
    EXPECT_EQ(job.record->U32(J::kPeriodOffset), c.period) << c.type << c.archiveType;
    EXPECT_EQ(job.record->U64(J::kFirstRunOffset), 0u) << "run now";
  }
  // Type "5" takes the typed 90 as its period, and the upper-case "YES" must switch the automatic
  // test on just as well.
  BackupChoice every{"5", "90", "2", "12/31/2026", "23:45", "YES", "2", "nightly"};
  // The start is the FILETIME of the fields as entered, whatever the time zone.
  setenv("TZ", "Asia/Kolkata", 1);
  // The record is built while TZ is five and a half hours ahead of UTC. A conversion through local
  // time would shift the start by 19800 seconds and fail the exact comparison below.
  const BuiltJob job = backup_jobs::Backup(*model_, *web, every);
  unsetenv("TZ");
  ASSERT_TRUE(job.record.has_value()) << job.error;
  const J& record = *job.record;
  // A FILETIME counts 100-nanosecond steps from the start of 1601. 31 December 2026, 23:45 is
  // 1798760700 seconds after 1970; adding the 11644473600 seconds between 1601 and 1970 gives
  // 13443234300, and times 10,000,000 that is the value here.
  EXPECT_EQ(record.U64(J::kFirstRunOffset), 134432343000000000u);
  EXPECT_EQ(record.U32(J::kJobKindOffset), J::kBackup);
  EXPECT_EQ(record.U32(J::kPeriodOffset), 90u);
  EXPECT_EQ(record.U8(J::kAutoTestOffset), 1);
  EXPECT_EQ(record.Text(J::kMachinePathOffset, 260), "C:\\VMs\\web");
  EXPECT_EQ(record.U32(J::kSourceKindOffset), J::kLocationHyperV);
  EXPECT_EQ(record.U32(J::kTargetKindOffset), J::kLocationHyperV);
  // In a backup the source path and the pool path both hold the folder of the pool, while the
  // folder of the machine goes into the machine path.
  EXPECT_EQ(record.Text(J::kSourcePathOffset, 260), "C:\\pools\\a");
  EXPECT_EQ(record.Text(J::kPoolPathOffset, 260), "C:\\pools\\a");
  EXPECT_EQ(record.Text(J::kCommentOffset, 260), "nightly");
  EXPECT_EQ(job.agent, 11u);
  // Each range is only as wide as the value written there: [296, 306) is the ten characters of the
  // machine path and [5749, 5756) the seven of "nightly". The terminating NUL and the rest of each
  // text field therefore have to be zero too, so leftovers behind a short text would be caught.
  EXPECT_TRUE(ZeroOutside(record, {{0, 8}, {24, 32}, {296, 306}, {556, 570}, {820, 824},
                                   {1348, 1350}, {4969, 4979}, {5749, 5756}}));
}

// A refusal has two halves that must come together: no record, and an error text that names the
// reason. The last part checks that the limits are not drawn too tightly.
TEST_F(BackupJobCommands, BackupsRefuseWhatTheRecordCannotHoldWithAMessage) {
  const SharedPtr<VirtualHostInfo> web = Machine("web");
  ASSERT_NE(web.Get(), nullptr);
  struct Case {
    const char* what;
    BackupChoice choice;
    const char* message;
  };
  // Most rows are one step past a limit. "2/31/2026" is different: month 2 and day 31 are each in
  // range, so only a check against the calendar can refuse it. "12/31" lacks its year, and "x" is
  // read as a period only because the type is "5".
  const Case cases[] = {
      {"a month 13", {"2", "", "2", "13/01/2026", "10:00", "", "2", ""}, "is no date"},
      {"a date of two parts", {"2", "", "2", "12/31", "10:00", "", "2", ""}, "is no date"},
      {"a minute 60", {"2", "", "2", "12/31/2026", "10:60", "", "2", ""}, "is no date"},
      {"a signed hour", {"2", "", "2", "12/31/2026", "-1:00", "", "2", ""}, "is no date"},
      {"a 31 February", {"2", "", "2", "2/31/2026", "10:00", "", "2", ""}, "is no date"},
      {"no period", {"5", "x", "1", "", "", "", "2", ""}, "no whole number"},
      {"a 260-byte comment", {"1", "", "1", "", "", "", "1", std::string(260, 'c')}, "description"},
  };
  for (const Case& c : cases) {
    const BuiltJob job = backup_jobs::Backup(*model_, *web, c.choice);
    EXPECT_FALSE(job.record.has_value()) << c.what;
    EXPECT_NE(job.error.find(c.message), std::string::npos) << c.what << ": " << job.error;
  }
  // The field spans 260 bytes including its NUL, so 259 characters are the longest comment that
  // fits and 260 are refused, not shortened.
  BackupChoice longest{"1", "", "1", "", "", "", "1", std::string(259, 'c')};
  EXPECT_TRUE(backup_jobs::Backup(*model_, *web, longest).record.has_value()) << "259 bytes fit";
  // "ANSI" fields carry the console's UTF-8 unchanged.
  longest.comment = "Sicherung \xC3\xBC" "ber Nacht";
  // The literal above is split after \xBC on purpose: the "b" that follows is a hexadecimal digit
  // and would otherwise be read as part of the escape.
  EXPECT_EQ(backup_jobs::Backup(*model_, *web, longest).record->Text(J::kCommentOffset, 260),
            longest.comment);

  // A server without a storage pool gets no job with empty pool paths.
  const SharedPtr<BackupServer> bare = LoggedIn();
  // The same choice and machine were accepted just before with the full model, so the missing pool
  // is the only thing that can cause the refusal. The model here is logged in but nothing was read
  // into it.
  const BuiltJob none = backup_jobs::Backup(*bare, *web, longest);
  EXPECT_FALSE(none.record.has_value());
  EXPECT_NE(none.error.find("no storage pool"), std::string::npos) << none.error;
}

// The builder does not decide by the machine's host type alone: it also looks the host up in the
// model. The two halves use the same machine record and differ only in whether that lookup finds a
// host.
TEST_F(BackupJobCommands, AnEsxMachineGoesFromItsRegisteredHostOrElseAsAHyperVMachine) {
  const SharedPtr<VirtualHostInfo> esxMachine = Machine("Web01");
  ASSERT_NE(esxMachine.Get(), nullptr);
  ASSERT_EQ(esxMachine->GetHostType(), VirtualHostInfo::kHostEsxVersioned);
  const BackupChoice once{"1", "", "1", "", "", "", "1", ""};
  const BuiltJob known = backup_jobs::Backup(*model_, *esxMachine, once);
  ASSERT_TRUE(known.record.has_value()) << known.error;
  EXPECT_EQ(known.record->U32(J::kSourceKindOffset), J::kLocationEsx);
  EXPECT_EQ(known.record->U32(J::kTargetKindOffset), J::kLocationArchive);
  EXPECT_EQ(known.record->Text(J::kEsxAddressOffset, 24), "10.0.0.7");
  EXPECT_EQ(known.record->Text(J::kMachineNameOffset, 260), "Web01");
  EXPECT_EQ(known.record->U32(J::kRestoreToEsxOffset), 0u);
  EXPECT_TRUE(ZeroOutside(*known.record, {{0, 4}, {296, 308}, {556, 570}, {820, 824},
                                          {1350, 1358}, {1523, 1528}, {4969, 4979}}))
      << "the ESX login and password stay empty";

  // The same machine once its host is no longer registered with the backup server.
  PARAM_OSQ_CLIENT_VHOST_INFO record;
  record.Assign(esxMachine->View());
  VirtualHostInfo orphan(record);
  // The record still says versioned ESX; only the host ID now points to an address the model does
  // not know. That alone turns both location kinds into Hyper-V and leaves the address and machine
  // name empty.
  orphan.SetHostID(HostID("gone.test", "10.0.0.99", "9090"));
  const BuiltJob unknown = backup_jobs::Backup(*model_, orphan, once);
  ASSERT_TRUE(unknown.record.has_value()) << unknown.error;
  EXPECT_EQ(unknown.record->U32(J::kSourceKindOffset), J::kLocationHyperV);
  EXPECT_EQ(unknown.record->U32(J::kTargetKindOffset), J::kLocationHyperV);
  EXPECT_EQ(unknown.record->Text(J::kEsxAddressOffset, 24), "");
  EXPECT_EQ(unknown.record->Text(J::kMachineNameOffset, 260), "");
}

// Three tables follow: the restore place, the host type of the machine, and the action started
// from an archive. Each varies its own input, so a failing row points to the choice that went
// wrong.
TEST_F(BackupJobCommands, RestoresAndArchiveActionsGetTheirKinds) {
  const SharedPtr<VirtualHostInfo> web = Machine("web");
  const SharedPtr<VirtualHostInfo> esxMachine = Machine("Web01");
  const SharedPtr<Archive> vhd = ArchiveOf("web");
  const SharedPtr<Archive> vmdk = ArchiveOf("Web01");
  // All four are dereferenced below without another check, so the test must stop here if one of
  // them was not found.
  ASSERT_TRUE(web.Get() && esxMachine.Get() && vhd.Get() && vmdk.Get());
  struct Place {
    const char* place;
    uint32_t kind;
    uint32_t option;
    const char* targetPath;
  };
  // Places "2" and "3" give the same kind and differ in the option only, 0 against 1. The unknown
  // place "4" is not an error: a record is still made, with kind 0 and no target path, but with
  // the other paths filled in.
  for (const Place& p : {Place{"1", J::kRestorePlace1, 0, ""}, Place{"2", J::kRestoreHyperV, 0, "C:\\Temp"},
                         Place{"3", J::kRestoreHyperV, 1, "C:\\Temp"}, Place{"4", 0, 0, ""}}) {
    const BuiltJob job = backup_jobs::Restore(*model_, *web, *vhd, p.place);
    ASSERT_TRUE(job.record.has_value()) << job.error;
    EXPECT_EQ(job.record->U32(J::kJobKindOffset), p.kind) << p.place;
    EXPECT_EQ(job.record->U32(J::kRestoreOptionOffset), p.option) << p.place;
    EXPECT_EQ(job.record->Text(J::kTargetPathOffset, 260), p.targetPath) << p.place;
    // A restore fills the same fields the other way round from a backup: the machine path now
    // names the archive file, and the source path names the folder of the machine.
    EXPECT_EQ(job.record->Text(J::kMachinePathOffset, 260), "C:\\pools\\a\\web.vhd");
    EXPECT_EQ(job.record->Text(J::kSourcePathOffset, 260), "C:\\VMs\\web");
  }
  // The hypervisor fields by the machine's host type: Hyper-V 2 writes 9 and 9 and no ESX
  // field; ESX 11 writes 2 and 10, the host's address, the archive's machine and the 1 at the
  // odd offset 1783; the older ESX type 10 writes none of them.
  PARAM_OSQ_CLIENT_VHOST_INFO olderRecord = *esxMachine;
  // Only the host type is overwritten, so this machine differs from the ESX 11 machine in that one
  // field and the empty ESX fields in its row come from the type.
  backup_wire::WriteU32(olderRecord.bytes, PARAM_OSQ_CLIENT_VHOST_INFO::kHostTypeOffset,
                        PARAM_OSQ_CLIENT_VHOST_INFO::kHostEsx);
  VirtualHostInfo older(olderRecord);
  // The host ID is given again so that the older machine points to the same registered host.
  // Without it, empty ESX fields could just as well mean that the host was not found.
  older.SetHostID(esxMachine->GetHostID());
  // The rows below keep a bare pointer into this text, so it needs a named string that outlives
  // the loop. It must not be empty either, or a machine name that was never written would pass the
  // comparison.
  const std::string esxGuid = vmdk->GetMachineGUID();
  ASSERT_FALSE(esxGuid.empty());
  // The rows refer to the machines and archives and do not own them; the objects are locals of
  // this test and outlive the table.
  struct HostRow {
    const char* what;
    const VirtualHostInfo& machine;
    const SharedPtr<Archive>& archive;
    const char* place;
    uint32_t kind, option, source, target, toEsx;
    const char* targetPath;
    const char* esxAddress;
    const char* machineName;
  } hosts[] = {
      {"Hyper-V", *web, vhd, "2", J::kRestoreHyperV, 0, J::kLocationHyperV, J::kLocationHyperV, 0, "C:\\Temp", "", ""},
      {"ESX 11, place 3 read in place of an empty place", *esxMachine, vmdk, "3", J::kRestoreHyperV, 1,
       J::kLocationArchive, J::kLocationEsx, 1, "C:\\Temp", "10.0.0.7", esxGuid.c_str()},
      {"ESX 10", older, vmdk, "1", J::kRestorePlace1, 0, 0, 0, 0, "", "", ""},
  };
  for (const HostRow& h : hosts) {
    const BuiltJob job = backup_jobs::Restore(*model_, h.machine, *h.archive, h.place);
    ASSERT_TRUE(job.record.has_value()) << h.what << ": " << job.error;
    const J& r = *job.record;
    EXPECT_EQ(r.U32(J::kJobKindOffset), h.kind) << h.what;
    EXPECT_EQ(r.U32(J::kRestoreOptionOffset), h.option) << h.what;
    EXPECT_EQ(r.U32(J::kSourceKindOffset), h.source) << h.what;
    EXPECT_EQ(r.U32(J::kTargetKindOffset), h.target) << h.what;
    EXPECT_EQ(r.U32(J::kRestoreToEsxOffset), h.toEsx) << h.what;
    // The same integer is read a second time at the literal offset. The line before would still
    // pass if the constant moved, because builder and test share it; this one ties the field to
    // byte 1783, which is not a multiple of four.
    EXPECT_EQ(backup_wire::ReadU32(r.View(), 1783), h.toEsx) << h.what << ": the integer at 1783";
    EXPECT_EQ(r.Text(J::kTargetPathOffset, 260), h.targetPath) << h.what;
    EXPECT_EQ(r.Text(J::kEsxAddressOffset, 24), h.esxAddress) << h.what;
    EXPECT_EQ(r.Text(J::kMachineNameOffset, 260), h.machineName) << h.what;
    EXPECT_EQ(r.Text(J::kPoolPathOffset, 260), "C:\\pools\\a") << h.what;
  }
  // A server without a storage pool has no pool paths to give: no record, a reason instead.
  const BuiltJob poolless = backup_jobs::Restore(*ServerModel(), *web, *vhd, "2");
  EXPECT_FALSE(poolless.record.has_value());
  EXPECT_NE(poolless.error.find("no storage pool"), std::string::npos) << poolless.error;

  // The machine is held by value because one row has none and passes an empty pointer; the
  // archives can be references, since both are locals of the test.
  struct Action {
    const char* what;
    const SharedPtr<Archive>& archive;
    SharedPtr<VirtualHostInfo> machine;
    ArchiveAction action;
    uint32_t kind;
    uint32_t runMode;
    uint32_t runLimit;
    uint32_t source;
    const char* machineName;
  };
  // The run mode is 1 for sandbox and run, and the limit of 600 belongs to run and test. In the
  // row without a machine, an ESX restore takes the sandbox kind but keeps run mode 0 and the
  // plain name "Web01", so the kind alone does not tell the two apart. The suffixes appear only on
  // ESX; a Hyper-V record leaves the machine name empty.
  const Action actions[] = {
      {"restore", vhd, web, ArchiveAction::kRestore, J::kRestoreHyperV, 0, 0, 9, ""},
      {"sandbox", vhd, web, ArchiveAction::kSandbox, J::kSandboxHyperV, 1, 0, 9, ""},
      {"run", vhd, web, ArchiveAction::kRun, J::kRunFromArchive, 1, 600, 9, ""},
      {"test", vhd, web, ArchiveAction::kTest, J::kTestHyperV, 0, 600, 9, ""},
      {"ESX restore", vmdk, esxMachine, ArchiveAction::kRestore, J::kRestoreEsx, 0, 0, 2, "Web01"},
      {"ESX restore, machine gone", vmdk, {}, ArchiveAction::kRestore, J::kSandboxEsx, 0, 0, 2, "Web01"},
      {"ESX sandbox", vmdk, esxMachine, ArchiveAction::kSandbox, J::kSandboxEsx, 1, 0, 2,
       "Web01 (Brevisk sandbox)"},
      {"ESX test", vmdk, esxMachine, ArchiveAction::kTest, J::kTestEsx, 0, 600, 2,
       "Web01 (Brevisk auto test)"},
  };
  for (const Action& a : actions) {
    // The machine may be an empty pointer here, unlike in Restore, which takes a reference and so
    // needs a machine that still exists.
    const BuiltJob job = backup_jobs::FromArchive(*model_, *a.archive, a.machine, a.action, true);
    ASSERT_TRUE(job.record.has_value()) << a.what << ": " << job.error;
    const J& r = *job.record;
    EXPECT_EQ(r.U32(J::kJobKindOffset), a.kind) << a.what;
    EXPECT_EQ(r.U32(J::kRunModeOffset), a.runMode) << a.what;
    EXPECT_EQ(r.U32(J::kRunLimitOffset), a.runLimit) << a.what;
    EXPECT_EQ(r.U32(J::kSourceKindOffset), a.source) << a.what;
    EXPECT_EQ(r.Text(J::kMachineNameOffset, 260), a.machineName) << a.what;
    EXPECT_EQ(r.Text(J::kTargetPathOffset, 260), "C:\\Temp") << a.what;
    EXPECT_EQ(r.Text(J::kPoolPathOffset, 260), "C:\\pools\\a") << a.what;
    EXPECT_EQ(job.agent, 11u) << a.what;
  }
}

// The first half checks the records by themselves, the second sends clones and reads the result
// back from the server.
TEST_F(BackupJobCommands, ClonesAreBuiltByHostTypeAndKeptByTheServer) {
  const SharedPtr<VirtualHostInfo> esxMachine = Machine("Web01");
  const SharedPtr<VirtualHostInfo> web = Machine("web");
  ASSERT_TRUE(esxMachine.Get() && web.Get());
  // Both clones ask for the machine to be started. Only the Hyper-V record carries that wish: the
  // ESX one leaves the start field 0 and names its host and the clone instead.
  const BuiltJob esx = backup_jobs::Clone(*esxMachine, true);
  ASSERT_TRUE(esx.record.has_value()) << esx.error;
  EXPECT_EQ(esx.record->U32(J::kJobKindOffset), J::kCloneEsx);
  EXPECT_EQ(esx.record->Text(J::kCloneNameOffset, 260), "Web01 (Clone)");
  EXPECT_EQ(esx.record->Text(J::kCloneSourceNameOffset, 260), "Web01");
  EXPECT_EQ(esx.record->Text(J::kCloneSourceIdOffset, 64), "Web01");
  EXPECT_EQ(esx.record->Text(J::kCloneHostNameOffset, 128), "10.0.0.7");
  EXPECT_EQ(esx.record->Text(J::kEsxAddressOffset, 24), "10.0.0.7");
  EXPECT_EQ(esx.record->U32(J::kStartMachineOffset), 0u) << "not used for an ESX machine";
  EXPECT_EQ(esx.record->Text(J::kPoolPathOffset, 260), "") << "a clone uses no pool";
  const BuiltJob hyperV = backup_jobs::Clone(*web, true);
  ASSERT_TRUE(hyperV.record.has_value());
  EXPECT_EQ(hyperV.record->U32(J::kJobKindOffset), J::kCloneHyperV);
  EXPECT_EQ(hyperV.record->U32(J::kStartMachineOffset), 1u);
  EXPECT_EQ(hyperV.record->Text(J::kMachinePathOffset, 260), "C:\\VMs\\web");
  EXPECT_EQ(hyperV.record->Text(J::kTargetPathOffset, 260), "C:\\Temp");
  PARAM_OSQ_CLIENT_VHOST_INFO other;
  other.Assign(web->View());
  // Type 7 is neither the Hyper-V nor an ESX type used in these tests. The builder still returns a
  // record and no error, so a caller cannot tell from has_value() that nothing will be cloned.
  backup_wire::WriteU32(other.bytes, PARAM_OSQ_CLIENT_VHOST_INFO::kHostTypeOffset, 7);
  const BuiltJob none = backup_jobs::Clone(VirtualHostInfo(other), true);
  ASSERT_TRUE(none.record.has_value());
  // With no ranges to leave out, every byte has to be zero, the job kind included.
  EXPECT_TRUE(ZeroOutside(*none.record, {})) << "any other host type: the all-zero record";

  const SharedPtr<QuarlenResponse> cloned = Fresh();
  // Two results are checked: the return value 0 says that the command was answered, and
  // IsSucceeded() says whether the server did what was asked. A refused job also returns 0, as the
  // end of this test shows.
  ASSERT_EQ(BackupFacade::CloneMachine(model_, esxMachine, false, cloned), 0);
  EXPECT_TRUE(cloned->IsSucceeded()) << cloned->GetMessage();
  ASSERT_EQ(BackupFacade::CloneMachine(model_, web, true, Fresh()), 0);
  const SharedPtr<BackupServer> again = Loaded();
  // Machine() searches model_, so the clones can only be found after the new model has taken its
  // place. The pointers esxMachine and web still hold the objects of the old one.
  model_ = again;
  EXPECT_NE(Machine("Web01 (Clone)").Get(), nullptr);
  ASSERT_NE(Machine("web (Clone)").Get(), nullptr);
  EXPECT_EQ(Machine("web (Clone)")->GetState(), VirtualHostInfo::kStateOnline) << "started";
  // The all-zero record names no job: the server refuses it and the response says so.
  PARAM_OSQ_CLIENT_VHOST_INFO odd;
  odd.Assign(web->View());
  backup_wire::WriteU32(odd.bytes, PARAM_OSQ_CLIENT_VHOST_INFO::kHostTypeOffset, 7);
  SharedPtr<VirtualHostInfo> oddMachine(new VirtualHostInfo(odd));
  // The machine is built from a bare record, so the agent that is to get the command is set by
  // hand; 11 is the online one.
  oddMachine->SetAgentID(11);
  const SharedPtr<QuarlenResponse> refused = Fresh();
  EXPECT_EQ(BackupFacade::CloneMachine(model_, oddMachine, false, refused), 0);
  EXPECT_FALSE(refused->IsSucceeded());
}

// Follows one job through its life: absent, started, listed, stopped, and stopped again. The
// inventory already holds job 5, so the new one must appear beside it as 6.
TEST_F(BackupJobCommands, AJobIsStartedSeenInTheAgentsStatisticsAndStopped) {
  EXPECT_EQ(JobIds(), std::vector<uint32_t>{5});
  // The request is nothing but the job ID in four bytes, lowest byte first; with four different
  // bytes a swapped order cannot go unnoticed.
  EXPECT_EQ(backup_requests::StopJobRequest(0x01020304),
            (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01}));
  const BuiltJob job = backup_jobs::Backup(*model_, *Machine("web"),
                                           BackupChoice{"2", "", "1", "", "", "", "2", "daily"});
  ASSERT_TRUE(job.record.has_value()) << job.error;
  const SharedPtr<QuarlenResponse> started = Fresh();
  ASSERT_EQ(BackupFacade::StartJob(model_, *job.record, job.agent, started), 0);
  EXPECT_TRUE(started->IsSucceeded()) << started->GetMessage();
  // An ASSERT, because the next step takes the second entry of the list and relies on the new job
  // standing there.
  ASSERT_EQ(JobIds(), (std::vector<uint32_t>{5, 6}));

  const SharedPtr<JobList> jobs(new JobList());
  // No new request is made: the list is filled from the statistics JobIds() has just fetched. It
  // keeps its own hold on the job, which is why the same entry can be stopped a second time after
  // the agent no longer lists it.
  Agent()->AppendJobs(jobs);
  const SharedPtr<QuarlenResponse> stopped = Fresh();
  ASSERT_EQ(BackupFacade::StopJob(model_, Agent(), (*jobs)[1], stopped), 0);
  EXPECT_TRUE(stopped->IsSucceeded()) << stopped->GetMessage();
  EXPECT_EQ(JobIds(), std::vector<uint32_t>{5});
  const SharedPtr<QuarlenResponse> again = Fresh();
  ASSERT_EQ(BackupFacade::StopJob(model_, Agent(), (*jobs)[1], again), 0) << "answered";
  EXPECT_FALSE(again->IsSucceeded()) << "a job stopped twice is no longer there";
}

// Checks the request record first and then the effect of stop, pause and remove on the server.
// Removing comes last because "web" is needed until then.
TEST_F(BackupJobCommands, MachinesAreControlledWithTheirHostsAddressOnlyOnEsx) {
  const std::optional<backup_requests::MachineControlRequest> hyperV =
      backup_requests::MachineControlRequest::Make("web", VirtualHostInfo::kActionStop, "");
  ASSERT_TRUE(hyperV.has_value());
  // The address takes up bytes 72 to 87. For a Hyper-V machine no address is given, and all 16 of
  // them must be zero.
  for (std::size_t i = 72; i < 88; ++i) EXPECT_EQ(hyperV->bytes[i], 0) << i;
  const std::optional<backup_requests::MachineControlRequest> esx =
      backup_requests::MachineControlRequest::Make("Web01", VirtualHostInfo::kActionStart, "10.0.0.7");
  ASSERT_TRUE(esx.has_value());
  EXPECT_EQ(esx->Text(72, 16), "10.0.0.7");
  EXPECT_EQ(esx->U32(64), 1u);
  // A name of 64 characters is refused with an empty optional; it is not cut to fit, since a
  // shortened name could belong to another machine.
  EXPECT_FALSE(backup_requests::MachineControlRequest::Make(std::string(64, 'm'), 1, "").has_value());

  ASSERT_EQ(BackupFacade::ControlMachine(model_, Machine("web"), VirtualHostInfo::kActionStop, Fresh()), 0);
  const SharedPtr<QuarlenResponse> paused = Fresh();
  ASSERT_EQ(BackupFacade::ControlMachine(model_, Machine("Web01"), VirtualHostInfo::kActionPause, paused), 0);
  EXPECT_TRUE(paused->IsSucceeded()) << paused->GetMessage() << ": the ESX host's address went along";
  // The states are checked on a new model, because the old one was read before the two commands
  // and is no proof of what the server now keeps.
  model_ = Loaded();
  EXPECT_EQ(Machine("web")->GetState(), VirtualHostInfo::kStateOffline);
  EXPECT_EQ(Machine("Web01")->GetState(), VirtualHostInfo::kStatePaused);
  ASSERT_EQ(BackupFacade::ControlMachine(model_, Machine("web"), VirtualHostInfo::kActionRemove, Fresh()), 0);
  model_ = Loaded();
  EXPECT_EQ(Machine("web").Get(), nullptr);
}

TEST_F(BackupJobCommands, AnAgentsLogIsReadOrItsAbsenceReported) {
  const SharedPtr<BreviskLogReceiver> receiver(new BreviskLogReceiver());
  const SharedPtr<QuarlenResponse> missing = Fresh();
  // There is no log file yet. The command is answered all the same, so it returns 0; the failure
  // shows in the response, and the receiver stays without data.
  ASSERT_EQ(BackupFacade::GetClientLogs(model_, 11, receiver, missing), 0);
  EXPECT_FALSE(missing->IsSucceeded());
  EXPECT_EQ(receiver->GetData().Get(), nullptr);
  const std::string text = "2026-12-29 backup of web finished\r\n";
  // The stream is a temporary and closes at the end of this statement, so the whole text is in the
  // file before the log is asked for. Binary mode keeps the \r\n as written.
  std::ofstream(data_.path() + "/agent-11.log", std::ios::binary) << text;
  const SharedPtr<QuarlenResponse> read = Fresh();
  ASSERT_EQ(BackupFacade::GetClientLogs(model_, 11, receiver, read), 0);
  EXPECT_TRUE(read->IsSucceeded()) << read->GetMessage();
  ASSERT_NE(receiver->GetData().Get(), nullptr);
  EXPECT_EQ(std::string(receiver->GetData()->begin(), receiver->GetData()->end()), text);
}

TEST_F(BackupJobCommands, EsxHostsAreConnectedRegisteredEnumeratedAndUnregistered) {
  const std::optional<backup_requests::EsxRegisterRequest> record =
      backup_requests::EsxRegisterRequest::Make("10.0.0.9", "root", "Esx!pw-9");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->Text(192, 64), "Esx!pw-9");
  // The password starts at byte 192; the 64 bytes in front of it must stay zero.
  for (std::size_t i = 128; i < 192; ++i) EXPECT_EQ(record->bytes[i], 0) << i;

  SharedPtr<ESXServer> added(new ESXServer());
  added->SetHostID(HostID("", "10.0.0.9", "9090"));
  const SharedPtr<QuarlenResponse> wrong = Fresh();
  // Here a wrong password shows in the return value as well: 1, with the status
  // kStatusNotSucceeded. The job commands return 0 even when the server refuses them, so the two
  // groups need different checks.
  EXPECT_EQ(BackupFacade::ConnectESXServer(model_, added, "root", "nope", wrong), 1);
  EXPECT_EQ(wrong->GetStatus(), QuarlenResponse::kStatusNotSucceeded);
  const SharedPtr<QuarlenResponse> connected = Fresh();
  EXPECT_EQ(BackupFacade::ConnectESXServer(model_, added, "root", "Esx!pw-9", connected), 0)
      << connected->GetMessage();
  EXPECT_EQ(connected->GetStatus(), QuarlenResponse::kStatusAnswered);

  // Connecting gets the login as arguments, but registering and enumerating do not, so the login
  // has to be stored in the host object before they are called. Objects from a new model need it
  // again.
  added->SetCredentials("root", "Esx!pw-9");
  const SharedPtr<QuarlenResponse> registered = Fresh();
  ASSERT_EQ(BackupFacade::RegisterESXServer(model_, added, registered), 0) << registered->GetMessage();
  EXPECT_NE(ReadInventory().find("esx\t11\t10.0.0.9\t10.0.0.9"), std::string::npos);
  model_ = Loaded();
  const SharedPtr<ESXServer> known = model_->FindESXServerByName("10.0.0.9");
  ASSERT_NE(known.Get(), nullptr);
  known->SetCredentials("root", "Esx!pw-9");
  const SharedPtr<QuarlenResponse> enumerated = Fresh();
  EXPECT_EQ(BackupFacade::EnumerateESXServer(model_, known, false, false, enumerated), 0)
      << enumerated->GetMessage();
  EXPECT_EQ(known->GetConnectStatus(), 0u);
  const SharedPtr<ESXServer> first = model_->FindESXServerByName("ESX1");
  first->SetCredentials("root", "Esx!pw-7");
  ASSERT_EQ(BackupFacade::EnumerateESXServer(model_, first, false, false, Fresh()), 0);
  // "Web01" was already in the list when the model was loaded. Exactly one entry after enumerating
  // shows that the answer does not add the same machine a second time.
  ASSERT_EQ(first->GetVirtualMachines()->size(), 1u);
  EXPECT_EQ(first->GetVirtualMachines()->front()->GetName(), "Web01");

  // Every host the agents report is connected: enumerating them all sends nothing.
  const std::size_t pending = SettledPendingCount();
  const SharedPtr<QuarlenResponse> all = Fresh();
  EXPECT_EQ(BackupFacade::EnumerateESXServers(model_, false, true, all), 0);
  EXPECT_EQ(all->GetStatus(), QuarlenResponse::kStatusAnswered);
  EXPECT_EQ(SettledPendingCount(), pending);

  ASSERT_EQ(BackupFacade::UnregisterESXServer(model_, known, Fresh()), 0);
  model_ = Loaded();
  EXPECT_EQ(model_->FindESXServerByName("10.0.0.9").Get(), nullptr);
  // A host the agent does not have: the answer reports a failure, and so does the method.
  const SharedPtr<QuarlenResponse> gone = Fresh();
  // The pointer known is from before the host was unregistered and still holds its address and
  // login, so the request is complete and only the missing registration can make it fail.
  EXPECT_EQ(BackupFacade::EnumerateESXServer(model_, known, false, false, gone), 1);
  EXPECT_EQ(gone->GetResult(), QuarlenResponse::kResultFailed);
  EXPECT_NE(gone->GetMessage().find("no ESX host 10.0.0.9"), std::string::npos) << gone->GetMessage();
}

TEST_F(BackupJobCommands, WithOnlyAnOfflineAgentAnEsxHostIsRefusedUnsent) {
  // The old server is ended before the inventory is replaced, so that the new process starts from
  // the new text alone.
  server_.Stop(SIGKILL);
  WriteInventory("login\tadmin\tSecret1\nagent\t12\toffline\n");
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const SharedPtr<BackupServer> offline = Loaded();
  // The model keeps online agents only: the offline one carries nothing.
  ASSERT_EQ(offline->GetAgentCount(), 0);
  // Two models without agents are tried: offline has read everything and found none online,
  // agentless has only logged in and read nothing. Both must lead to the same refusal.
  const SharedPtr<BackupServer> agentless = LoggedIn();
  SharedPtr<ESXServer> esx(new ESXServer());
  esx->SetHostID(HostID("", "10.0.0.9", "9090"));
  esx->SetCredentials("root", "Esx!pw-9");
  // Taken after both logins and the reading, which talk to the server themselves and would
  // otherwise disturb the comparison at the end.
  const std::size_t pending = SettledPendingCount();
  struct Case {
    const char* what;
    // The calls differ in their arguments, so each row wraps its own. The lambdas refer to locals
    // of this test and must not outlive it.
    std::function<EQuarlenResponse(const SharedPtr<QuarlenResponse>&)> call;
  };
  const Case cases[] = {
      {"connect", [&](auto r) { return BackupFacade::ConnectESXServer(offline, esx, "root", "x", r); }},
      {"register", [&](auto r) { return BackupFacade::RegisterESXServer(offline, esx, r); }},
      {"register without agents", [&](auto r) { return BackupFacade::RegisterESXServer(agentless, esx, r); }},
      {"connect without agents",
       [&](auto r) { return BackupFacade::ConnectESXServer(agentless, esx, "root", "x", r); }},
  };
  for (const Case& c : cases) {
    const SharedPtr<QuarlenResponse> response = Fresh();
    EXPECT_EQ(c.call(response), 1) << c.what;
    EXPECT_EQ(response->GetMessage(), "Failed to add ESX server") << c.what;
    EXPECT_EQ(response->GetResult(), QuarlenResponse::kResultFailed) << c.what;
    // The status is "answered" although nothing was sent, so it cannot be used to tell whether the
    // server was asked; a wrong password, which the server does see, gives kStatusNotSucceeded
    // instead.
    EXPECT_EQ(response->GetStatus(), QuarlenResponse::kStatusAnswered) << c.what;
  }
  EXPECT_EQ(SettledPendingCount(), pending) << "nothing was sent";
}

// The return values are ignored, since some of these calls are bound to fail; what counts is that
// neither success nor failure writes a password into the log.
TEST_F(BackupJobCommands, NoEsxPasswordReachesTheConsoleLog) {
  test_support::TemporaryFolder logs;
  GetLogManager().Open("lvconsolelog.esx.log", logs.path() + "/", false);
  SharedPtr<ESXServer> esx(new ESXServer());
  esx->SetHostID(HostID("", "10.0.0.9", "9090"));
  esx->SetCredentials("root", "Esx!pw-9");
  // The typed password differs from the one stored in the host object, so a hit in the log would
  // show which of the two got there.
  BackupFacade::ConnectESXServer(model_, esx, "root", "Typed-Qz8!", Fresh());
  BackupFacade::RegisterESXServer(model_, esx, Fresh());
  BackupFacade::EnumerateESXServers(model_, false, false, Fresh());
  BackupFacade::EnumerateESXServer(model_, esx, false, false, Fresh());
  // The log is stopped before the file is opened, so the search covers a finished file.
  GetLogManager().Stop();
  std::ifstream file(logs.path() + "/lvconsolelog.esx.log");
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Guards against an empty pass: a log that was never written contains no password either.
  ASSERT_NE(log.find("0x800e"), std::string::npos) << "the log was written:\n" << log;
  for (const char* secret : {"Esx!pw-9", "Typed-Qz8!", "Esx!pw-7"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

}  // namespace

namespace {

// Adds nothing of its own; the separate name puts these tests in a suite that can be selected by
// itself, with the same SetUp.
class BackupJobCommandsAttack : public BackupJobCommands {};

TEST_F(BackupJobCommandsAttack, JobsStartedAtOnceFromManyWorkersEachGetTheirOwnId) {
  const BuiltJob job = backup_jobs::Backup(*model_, *Machine("web"),
                                           BackupChoice{"1", "", "1", "", "", "", "1", "burst"});
  ASSERT_TRUE(job.record.has_value());
  constexpr int kWorkers = 8;
  constexpr int kEach = 5;
  // The workers only count their failures, and the main thread does the checking once all of them
  // have been joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    // The workers share the model and the finished record, which they only pass on; everything is
    // captured by reference, so they must be joined before this test returns.
    workers.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
        // The response is looked at only if the call returned 0, and each start has a response of
        // its own, so no worker reads the answer of another.
        if (BackupFacade::StartJob(model_, *job.record, job.agent, response) != 0 || !response->IsSucceeded()) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(failures, 0);
  std::vector<uint32_t> ids = JobIds();
  // adjacent_find compares neighbours only, so equal IDs must be brought together first. The
  // expected number is 41: job 5 from the inventory and 8 times 5 new ones.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids.size(), 1u + kWorkers * kEach);
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "no id twice";
}

TEST_F(BackupJobCommandsAttack, HostileJobRecordsAreRefusedAndTheInventoryStaysReadable) {
  const BuiltJob built = backup_jobs::Backup(*model_, *Machine("web"),
                                             BackupChoice{"1", "", "1", "", "", "", "1", "fine"});
  ASSERT_TRUE(built.record.has_value());
  struct Case {
    const char* what;
    std::function<void(J&)> spoil;
  };
  // The inventory is made of lines with tabs between the fields, so a line break or a tab inside a
  // text must not get into it. The first row fills the whole span of the path and leaves no NUL to
  // end it; the second turns "fine" into an "f", a line break and "ne".
  const Case cases[] = {
      {"a machine path without its NUL",
       [](J& r) { std::fill_n(r.bytes.begin() + J::kMachinePathOffset, J::kPathSpan, 'A'); }},
      {"a comment with a line break", [](J& r) { r.bytes[J::kCommentOffset + 1] = '\n'; }},
      {"a tab in the ESX address", [](J& r) { r.bytes[J::kEsxAddressOffset] = '\t'; }},
      {"a pool the server does not have",
       [](J& r) { backup_wire::WriteText(r.bytes, J::kPoolPathOffset, J::kPathSpan, "C:\\nowhere"); }},
      {"kind 0", [](J& r) { backup_wire::WriteU32(r.bytes, J::kJobKindOffset, 0); }},
      {"an ESX clone to a host the agent lacks",
       [](J& r) {
         // The base record was built for a Hyper-V machine and has no ESX address. Changed into an
         // ESX clone and given a name, it therefore points to no host that agent 11 has.
         backup_wire::WriteU32(r.bytes, J::kJobKindOffset, J::kCloneEsx);
         backup_wire::WriteText(r.bytes, J::kCloneNameOffset, J::kPathSpan, "x (Clone)");
       }},
  };
  for (const Case& c : cases) {
    // Every case starts from its own copy of the good record, so a refusal comes from the one
    // change made here and not from an earlier row.
    J record = *built.record;
    c.spoil(record);
    const SharedPtr<QuarlenResponse> response = Fresh();
    EXPECT_EQ(BackupFacade::StartJob(model_, record, 11, response), 0) << c.what << ": answered";
    EXPECT_FALSE(response->IsSucceeded()) << c.what;
  }
  EXPECT_EQ(JobIds(), std::vector<uint32_t>{5}) << "nothing was kept";
  // A restart reads what the server kept.
  server_.Stop(SIGKILL);
  ASSERT_NO_FATAL_FAILURE(StartServer());
  // The old model belongs to the server that was ended; the new one needs a login and a reading of
  // its own.
  model_ = Loaded();
  EXPECT_EQ(JobIds(), std::vector<uint32_t>{5});
}

// An agent's log of 9 MiB arrives whole, byte for byte; one longer than an answer carries
// (65 MiB) arrives as its newest part after a line that says how big the log is and how much
// follows, never cut unsaid; the server goes on answering.
TEST_F(BackupJobCommandsAttack, AHugeAgentLogArrivesWholeAndALongerOneSaysItWasCut) {
  // Numbered lines make every stretch of the text different, so a lost, repeated or shifted block
  // cannot compare equal. The loop stops at or past the wanted size and resize() cuts the surplus:
  // 9 MiB are exactly 9437184 bytes, usually ending inside a line.
  const auto logOf = [](size_t mib) {
    std::string text;
    text.reserve(mib << 20);
    for (size_t line = 0; text.size() < (mib << 20); ++line) {
      text += "line " + std::to_string(line) + " " + std::string(1000, 'L') + "\n";
    }
    text.resize(mib << 20);
    return text;
  };
  const auto fetch = [&](const std::string& text) {
    // Truncating matters for the second call, which replaces the log of the first. The stream
    // closes at the end of the statement, before the request goes out.
    std::ofstream(data_.path() + "/agent-11.log", std::ios::binary | std::ios::trunc) << text;
    const SharedPtr<BreviskLogReceiver> receiver(new BreviskLogReceiver());
    const SharedPtr<QuarlenResponse> read = Fresh();
    EXPECT_EQ(BackupFacade::GetClientLogs(model_, 11, receiver, read), 0);
    EXPECT_TRUE(read->IsSucceeded()) << read->GetMessage();
    const SharedPtr<BreviskLogReceiver::LogData> data = receiver->GetData();
    // A missing log turns into a text that equals neither of the two logs, so the comparison fails
    // in the usual way and no null pointer is dereferenced.
    return data.Get() != nullptr ? std::string(data->begin(), data->end()) : std::string("<no log>");
  };
  const std::string nine = logOf(9);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, megabytes of them, on a
  // failure.
  EXPECT_TRUE(fetch(nine) == nine) << "9 MiB arrive whole";

  const std::string long_log = logOf(65);
  const std::string got = fetch(long_log);
  const std::string notice = "[The agent's log is " + std::to_string(long_log.size()) + " bytes; its last ";
  // Searching backwards from position 0 can only match at the very start, so this is a test for
  // the prefix "[The agent's log is 68157440 bytes; its last ". It is fatal, since the positions
  // used below are counted from the end of that prefix.
  ASSERT_EQ(got.rfind(notice, 0), 0u) << got.substr(0, 120);
  const size_t end = got.find(" bytes follow.]\r\n");
  ASSERT_NE(end, std::string::npos);
  // The number stands between the end of the prefix and " bytes follow."; everything after the
  // line break that closes the notice is log.
  const size_t sent = std::stoul(got.substr(notice.size(), end - notice.size()));
  const std::string tail = got.substr(end + std::string(" bytes follow.]\r\n").size());
  EXPECT_EQ(tail.size(), sent);
  EXPECT_GT(sent, 60u << 20) << "as much as one answer carries";
  // The tail is compared with the last bytes of the log, as many as the notice names. Together
  // with the size check above, this proves that the number in the notice is true and that the
  // oldest part was the one left out.
  EXPECT_TRUE(tail == long_log.substr(long_log.size() - sent)) << "the newest part, byte for byte";
  EXPECT_EQ(JobIds(), std::vector<uint32_t>{5}) << "the server still answers";
}

}  // namespace
