#include "console/backup/client/facade/job_parameters.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "console/backup/model/archive.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/storage_pool_records.h"
#include "console/backup/model/virtual_host_info.h"
#include "foundation/values/text_compare.h"
#include "platform/os/time.h"

namespace backup_jobs {

namespace {

using J = _JOBPARAMS;

constexpr char kTempFolder[] = "C:\\Temp";
constexpr char kNoPool[] =
    "The backup server has no storage pool: the job needs the paths of its first pool.";

// Fills one record: integers always fit; the first text that does not fit its field is kept as
// the reason, and the record is then not given out.
class JobWriter {
 public:
  void U32(std::size_t offset, uint32_t value) { backup_wire::WriteU32(record_.bytes, offset, value); }
  void U8(std::size_t offset, uint8_t value) { backup_wire::WriteU8(record_.bytes, offset, value); }
  void U64(std::size_t offset, uint64_t value) { backup_wire::WriteU64(record_.bytes, offset, value); }
  void Text(std::size_t offset, std::size_t span, std::string_view text, const char* field) {
    if (error_.empty() && !backup_wire::WriteText(record_.bytes, offset, span, text)) {
      error_ = std::string("The ") + field + " does not fit the job record (at most " +
               std::to_string(span - 1) + " bytes); no job was started.";
    }
  }
  // The pool path and the two pool texts, copied as the pool record holds them.
  void PoolTexts(const _ROOTINFO& pool) {
    CopyField(pool, _ROOTINFO::kPathOffset, J::kPoolPathOffset);
    CopyField(pool, _ROOTINFO::kFirstPoolTextOffset, J::kPoolText1Offset);
    CopyField(pool, _ROOTINFO::kSecondPoolTextOffset, J::kPoolText2Offset);
  }
  void CopyField(const _ROOTINFO& pool, std::size_t from, std::size_t to) {
    for (std::size_t i = 0; i < J::kPathSpan; ++i) record_.bytes[to + i] = pool.bytes[from + i];
    record_.bytes[to + J::kPathSpan - 1] = 0;  // a full field still ends in its NUL
  }
  void Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }
  BuiltJob Done(uint32_t agent) const {
    BuiltJob built;
    if (error_.empty()) {
      built.record = record_;
      built.agent = agent;
    } else {
      built.error = error_;
    }
    return built;
  }

 private:
  J record_;
  std::string error_;
};

std::optional<_ROOTINFO> FirstPool(const BackupServer& server) {
  if (server.GetStoragePoolCount() < 1) return std::nullopt;
  const SharedPtr<StoragePoolInfo> pool = server.GetStoragePool(0);
  if (pool.Get() == nullptr) return std::nullopt;
  return pool->GetInfo();
}

// The decimal parts of `text` split at `separator`; nothing unless there are exactly `count`
// parts of digits only.
std::optional<std::vector<int>> DecimalParts(std::string_view text, char separator,
                                             std::size_t count) {
  std::vector<int> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    const std::string_view part = text.substr(start, end - start);
    int value = 0;
    const auto [at, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos ||
        error != std::errc() || at != part.data() + part.size()) {
      return std::nullopt;
    }
    parts.push_back(value);
    if (end == text.size()) break;
    start = end + 1;
  }
  if (parts.size() != count) return std::nullopt;
  return parts;
}

// The FILETIME of the date and time as entered, taken as they stand (no time-zone conversion).
std::optional<uint64_t> FirstRunOf(std::string_view date, std::string_view time) {
  const std::optional<std::vector<int>> day = DecimalParts(date, '/', 3);
  const std::optional<std::vector<int>> clock = DecimalParts(time, ':', 2);
  if (!day || !clock) return std::nullopt;
  os::CalendarTime calendar;
  calendar.month = (*day)[0];
  calendar.day = (*day)[1];
  calendar.year = (*day)[2];
  calendar.hour = (*clock)[0];
  calendar.minute = (*clock)[1];
  if (calendar.year < 1601 || calendar.year > 30827) return std::nullopt;
  const std::optional<os::UtcTime> point = os::FromUtcCalendar(calendar);
  if (!point) return std::nullopt;
  return os::ToFileTime(*point);
}

std::optional<uint32_t> PeriodOf(const BackupChoice& choice) {
  if (choice.type == "1") return 0;
  if (choice.type == "2") return 1440;
  if (choice.type == "3") return 10080;
  if (choice.type == "4") return 43200;
  if (choice.type == "5") {
    uint32_t minutes = 0;
    const std::string& text = choice.runEveryMinutes;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), minutes);
    if (text.empty() || error != std::errc() || at != text.data() + text.size() || minutes == 0) {
      return std::nullopt;
    }
    return minutes;
  }
  return 0;  // a type of its own starts no period
}

uint8_t IncrementalOf(const BackupChoice& choice) {
  if (choice.type == "1") return 0;
  uint8_t incremental =
      choice.type == "2" || choice.type == "3" || choice.type == "4" || choice.type == "5" ? 1 : 0;
  if (choice.archiveType == "1") incremental = 0;
  if (choice.archiveType == "2") incremental = 1;
  return incremental;
}

// The address text of an identity, for the ESX address fields.
std::string AddressOf(const HostID& host) { return host.GetIPAddressText(); }

}  // namespace

BuiltJob Backup(const BackupServer& server, const VirtualHostInfo& machine,
                const BackupChoice& choice) {
  JobWriter job;
  const std::optional<_ROOTINFO> pool = FirstPool(server);
  if (!pool) job.Fail(kNoPool);
  const std::optional<uint32_t> period = PeriodOf(choice);
  if (!period) job.Fail("The period of the backup is no whole number of minutes: '" +
                        choice.runEveryMinutes + "'; no job was started.");
  job.U32(J::kJobKindOffset, J::kBackup);
  job.U32(J::kPeriodOffset, period.value_or(0));
  if (choice.jobRunType != "1") {
    const std::optional<uint64_t> firstRun = FirstRunOf(choice.jobRunDate, choice.jobRunTime);
    if (!firstRun) {
      job.Fail("The start '" + choice.jobRunDate + " " + choice.jobRunTime +
               "' is no date month/day/year with a time hours:minutes; no job was started.");
    }
    job.U64(J::kFirstRunOffset, firstRun.value_or(0));
  }
  job.U8(J::kIncrementalOffset, IncrementalOf(choice));
  job.U8(J::kAutoTestOffset, EqualsIgnoringCase(choice.autoTestAfterBackup, "yes") ? 1 : 0);
  job.Text(J::kCommentOffset, J::kPathSpan, choice.comment, "job's description");
  job.Text(J::kMachinePathOffset, J::kPathSpan, machine.GetPath(), "machine's path");
  uint32_t source = J::kLocationHyperV;
  uint32_t target = J::kLocationHyperV;
  if (machine.GetHostType() == PARAM_OSQ_CLIENT_VHOST_INFO::kHostEsxVersioned) {
    const SharedPtr<ESXServer> esx = server.FindESXServer(machine.GetHostID());
    if (esx.Get() != nullptr) {
      source = J::kLocationEsx;
      target = J::kLocationArchive;
      job.Text(J::kEsxAddressOffset, J::kEsxAddressSpan, AddressOf(esx->GetHostID()),
               "ESX host's address");
      job.Text(J::kMachineNameOffset, J::kPathSpan, machine.GetMachineID(), "machine's id");
    }
  }
  job.U32(J::kSourceKindOffset, source);
  job.U32(J::kTargetKindOffset, target);
  if (pool) {
    job.CopyField(*pool, _ROOTINFO::kPathOffset, J::kSourcePathOffset);
    job.PoolTexts(*pool);
  }
  return job.Done(machine.GetAgentID());
}

BuiltJob Restore(const BackupServer& server, const VirtualHostInfo& machine, const Archive& archive,
                 const std::string& place) {
  JobWriter job;
  const std::optional<_ROOTINFO> pool = FirstPool(server);
  if (!pool) job.Fail(kNoPool);
  if (place == "1") job.U32(J::kJobKindOffset, J::kRestorePlace1);
  if (place == "2" || place == "3") {
    job.U32(J::kJobKindOffset, J::kRestoreHyperV);
    job.Text(J::kTargetPathOffset, J::kPathSpan, kTempFolder, "target path");
    job.U32(J::kRestoreOptionOffset, place == "3" ? 1 : 0);
  }
  job.Text(J::kSourcePathOffset, J::kPathSpan, machine.GetPath(), "machine's path");
  job.Text(J::kMachinePathOffset, J::kPathSpan, archive.GetPath(), "archive's path");
  if (machine.GetHostType() == PARAM_OSQ_CLIENT_VHOST_INFO::kHostEsxVersioned) {
    job.U32(J::kSourceKindOffset, J::kLocationArchive);
    job.U32(J::kTargetKindOffset, J::kLocationEsx);
    job.Text(J::kEsxAddressOffset, J::kEsxAddressSpan, AddressOf(machine.GetHostID()),
             "ESX host's address");
    job.Text(J::kMachineNameOffset, J::kPathSpan, archive.GetMachineGUID(), "machine's id");
    job.U32(J::kRestoreToEsxOffset, 1);
  } else if (machine.GetHostType() == PARAM_OSQ_CLIENT_VHOST_INFO::kHostHyperV) {
    job.U32(J::kSourceKindOffset, J::kLocationHyperV);
    job.U32(J::kTargetKindOffset, J::kLocationHyperV);
  }
  // Any other host (the older ESX records of type 10 too) names no location kinds.
  if (pool) job.PoolTexts(*pool);
  return job.Done(machine.GetAgentID());
}

BuiltJob FromArchive(const BackupServer& server, const Archive& archive,
                     const SharedPtr<VirtualHostInfo>& machine, ArchiveAction action,
                     bool startMachine) {
  JobWriter job;
  const std::optional<_ROOTINFO> pool = FirstPool(server);
  if (!pool) job.Fail(kNoPool);
  const bool esxFormat = archive.GetFormat() == Archive::kFormatVmdk;
  const bool exists = machine.Get() != nullptr;
  switch (action) {
    case ArchiveAction::kRestore:
      job.U32(J::kJobKindOffset, !esxFormat ? J::kRestoreHyperV
                                 : exists   ? J::kRestoreEsx
                                            : J::kSandboxEsx);
      job.Text(J::kArchivePathOffset, J::kPathSpan, archive.GetPath(), "archive's path");
      job.U32(J::kRestoreOptionOffset, 1);
      if (exists) job.Text(J::kSourcePathOffset, J::kPathSpan, machine->GetPath(), "machine's path");
      job.U32(J::kStartMachineOffset, startMachine ? 1 : 0);
      break;
    case ArchiveAction::kSandbox:
      job.U32(J::kJobKindOffset, esxFormat ? J::kSandboxEsx : J::kSandboxHyperV);
      job.U32(J::kStartMachineOffset, startMachine ? 1 : 0);
      job.U32(J::kRunModeOffset, 1);
      break;
    case ArchiveAction::kRun:
      job.U32(J::kJobKindOffset, J::kRunFromArchive);
      job.U32(J::kRunModeOffset, 1);
      job.U32(J::kRunLimitOffset, 600);
      break;
    case ArchiveAction::kTest:
      job.U32(J::kJobKindOffset, esxFormat ? J::kTestEsx : J::kTestHyperV);
      job.U32(J::kRunModeOffset, 0);
      job.U32(J::kRunLimitOffset, 600);
      break;
  }
  job.Text(J::kTargetPathOffset, J::kPathSpan, kTempFolder, "target path");
  job.Text(J::kMachinePathOffset, J::kPathSpan, archive.GetPath(), "archive's path");
  uint32_t agent = 0;
  const std::string host = archive.GetHostName();
  if (const SharedPtr<Hypervisor> hyperV = server.FindHypervisor(host); hyperV.Get() != nullptr) {
    job.U32(J::kSourceKindOffset, J::kLocationHyperV);
    job.U32(J::kTargetKindOffset, J::kLocationHyperV);
    agent = hyperV->GetAgentID();
  } else if (const SharedPtr<ESXServer> esx = server.FindESXServerByName(host); esx.Get() != nullptr) {
    job.U32(J::kSourceKindOffset, J::kLocationArchive);
    job.U32(J::kTargetKindOffset, J::kLocationEsx);
    job.Text(J::kEsxAddressOffset, J::kEsxAddressSpan, esx->GetIPAddress(), "ESX host's address");
    job.U32(J::kRestoreToEsxOffset, 1);
    std::string name = exists ? machine->GetMachineID() : archive.GetMachineName();
    if (action == ArchiveAction::kSandbox) name = archive.GetMachineName() + " (Brevisk sandbox)";
    if (action == ArchiveAction::kTest) name = archive.GetMachineName() + " (Brevisk auto test)";
    job.Text(J::kMachineNameOffset, J::kPathSpan, name, "machine's name");
    agent = esx->GetAgentID();
  }
  if (pool) job.PoolTexts(*pool);
  return job.Done(agent);
}

BuiltJob Clone(const VirtualHostInfo& machine, bool startAfterClone) {
  JobWriter job;
  if (machine.GetHostType() == PARAM_OSQ_CLIENT_VHOST_INFO::kHostHyperV) {
    job.U32(J::kJobKindOffset, J::kCloneHyperV);
    job.U32(J::kSourceKindOffset, J::kLocationHyperV);
    job.U32(J::kTargetKindOffset, J::kLocationHyperV);
    job.U32(J::kStartMachineOffset, startAfterClone ? 1 : 0);
    job.Text(J::kMachinePathOffset, J::kPathSpan, machine.GetPath(), "machine's path");
    job.Text(J::kTargetPathOffset, J::kPathSpan, kTempFolder, "target path");
  } else if (machine.GetHostType() == PARAM_OSQ_CLIENT_VHOST_INFO::kHostEsxVersioned) {
    job.U32(J::kJobKindOffset, J::kCloneEsx);
    job.U32(J::kSourceKindOffset, J::kLocationEsx);
    job.U32(J::kTargetKindOffset, J::kLocationEsx);
    job.Text(J::kEsxAddressOffset, J::kEsxAddressSpan, AddressOf(machine.GetHostID()),
             "ESX host's address");
    job.Text(J::kCloneHostNameOffset, J::kCloneHostNameSpan, machine.GetHostName(),
             "machine's host name");
    job.Text(J::kCloneSourceIdOffset, J::kCloneSourceIdSpan, machine.GetMachineID(), "machine's id");
    job.Text(J::kCloneSourceNameOffset, J::kPathSpan, machine.GetName(), "machine's name");
    job.Text(J::kCloneNameOffset, J::kPathSpan, machine.GetName() + " (Clone)", "clone's name");
  }
  return job.Done(machine.GetAgentID());
}

}  // namespace backup_jobs
