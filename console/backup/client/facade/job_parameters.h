#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/backup/client/wire_bytes.h"
#include "foundation/memory/shared_ptr.h"

class Archive;
class BackupServer;
class StoragePoolInfo;
class VirtualHostInfo;

// _JOBPARAMS (6009 bytes), the record with which the console asks an agent to run a job: the
// payload of OSQ_CLIENT_START_JOB. Every builder starts from all zero and writes only the fields
// its job uses. Texts are UTF-8, as the console keeps them.
struct _JOBPARAMS : backup_wire::Record<6009> {
  static constexpr std::size_t kJobKindOffset = 0;
  static constexpr std::size_t kPeriodOffset = 4;
  static constexpr std::size_t kRunModeOffset = 12;
  static constexpr std::size_t kStartMachineOffset = 16;
  static constexpr std::size_t kRunLimitOffset = 20;
  static constexpr std::size_t kFirstRunOffset = 24;
  static constexpr std::size_t kRestoreOptionOffset = 32;
  static constexpr std::size_t kArchivePathOffset = 36;
  static constexpr std::size_t kMachinePathOffset = 296;
  static constexpr std::size_t kSourceKindOffset = 556;
  static constexpr std::size_t kSourcePathOffset = 560;
  static constexpr std::size_t kTargetKindOffset = 820;
  static constexpr std::size_t kTargetPathOffset = 824;
  static constexpr std::size_t kIncrementalOffset = 1348;
  static constexpr std::size_t kAutoTestOffset = 1349;
  static constexpr std::size_t kEsxAddressOffset = 1350;
  static constexpr std::size_t kEsxAddressSpan = 24;
  static constexpr std::size_t kEsxLoginOffset = 1374;    // always empty
  static constexpr std::size_t kEsxPasswordOffset = 1395;  // always empty
  static constexpr std::size_t kMachineNameOffset = 1523;
  static constexpr std::size_t kRestoreToEsxOffset = 1783;
  static constexpr std::size_t kCloneSourceNameOffset = 2047;
  static constexpr std::size_t kCloneSourceIdOffset = 2307;
  static constexpr std::size_t kCloneSourceIdSpan = 64;
  static constexpr std::size_t kCloneNameOffset = 2631;
  static constexpr std::size_t kCloneHostNameOffset = 2891;
  static constexpr std::size_t kCloneHostNameSpan = 128;
  static constexpr std::size_t kPoolPathOffset = 4969;
  static constexpr std::size_t kPoolText1Offset = 5229;
  static constexpr std::size_t kPoolText2Offset = 5489;
  static constexpr std::size_t kCommentOffset = 5749;
  // The span of every path and name field not given its own.
  static constexpr std::size_t kPathSpan = 260;

  // Job kinds.
  static constexpr uint32_t kBackup = 2;
  static constexpr uint32_t kRestorePlace1 = 3;
  static constexpr uint32_t kTestHyperV = 6;
  static constexpr uint32_t kSandboxHyperV = 8;
  static constexpr uint32_t kSandboxEsx = 9;  // also the restore of an ESX archive without machine
  static constexpr uint32_t kCloneHyperV = 10;
  static constexpr uint32_t kCloneEsx = 11;
  static constexpr uint32_t kRestoreHyperV = 12;
  static constexpr uint32_t kRestoreEsx = 13;
  static constexpr uint32_t kRunFromArchive = 14;
  static constexpr uint32_t kTestEsx = 16;
  // Location kinds of the source and the destination.
  static constexpr uint32_t kLocationArchive = 2;
  static constexpr uint32_t kLocationHyperV = 9;
  static constexpr uint32_t kLocationEsx = 10;
};

// The builders of the job record, one per place that starts jobs. Each gives the record with the
// agent that is to run it, or a message saying why there is none: a text that does not fit its
// field whole, a malformed start date or time, or a server without storage pool where the job
// needs the pool's paths (the server's first pool; nothing is ever sent with empty pool paths).
// Pure functions of the model objects they are given; any thread.
namespace backup_jobs {

struct BuiltJob {
  std::optional<_JOBPARAMS> record;
  uint32_t agent = 0;
  std::string error;  // why there is no record
};

// What the backup wizard's pages chose (their parameter texts, unchanged).
struct BackupChoice {
  std::string type;              // "1" once, "2" daily, "3" weekly, "4" monthly, "5" every N minutes
  std::string runEveryMinutes;   // the period for type "5"
  std::string jobRunType;        // "1" now, else at jobRunDate jobRunTime
  std::string jobRunDate;        // month/day/year
  std::string jobRunTime;        // hours:minutes
  std::string autoTestAfterBackup;  // "yes" in any letter case tests the archive
  std::string archiveType;       // "1" basic (full), "2" incremental
  std::string comment;
};

// A backup of `machine` of `server`. An ESX machine whose ESX server the backup server knows
// goes from that host to the pool (with its address and the machine's id); any other from the
// Hyper-V host.
BuiltJob Backup(const BackupServer& server, const VirtualHostInfo& machine,
                const BackupChoice& choice);

// The restore wizard's job: `archive` restored over `machine` at restore place "1", "2" or "3"
// (any other place leaves the job kind 0); the location kinds and the ESX fields by the
// machine's host type (Hyper-V 2, ESX 11; any other type writes none).
BuiltJob Restore(const BackupServer& server, const VirtualHostInfo& machine, const Archive& archive,
                 const std::string& place);

// The archive actions. The host the archive names decides the location kinds: a Hyper-V host of
// the server, else an ESX server of that name (with its address), else neither (both kinds 0).
// `machine` is the archive's machine when it still exists.
enum class ArchiveAction { kRestore, kSandbox, kRun, kTest };
BuiltJob FromArchive(const BackupServer& server, const Archive& archive,
                     const SharedPtr<VirtualHostInfo>& machine, ArchiveAction action,
                     bool startMachine);

// A clone of `machine` by its host type; any other host type gives the all-zero record.
BuiltJob Clone(const VirtualHostInfo& machine, bool startAfterClone);

}  // namespace backup_jobs
