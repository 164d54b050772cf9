#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/backup/client/client_entries.h"
#include "console/backup/client/wire_bytes.h"
#include "foundation/memory/shared_ptr.h"

// A Windows SYSTEMTIME as the agent sends it: eight unsigned 16-bit values.
struct SYSTEMTIME {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// tagPAIREDPERFINFO (1015 bytes), one job of an agent's job list.
struct tagPAIREDPERFINFO : backup_wire::Record<1015> {
  static constexpr std::size_t kMachineNameOffset = 0;
  static constexpr std::size_t kMachineNameSpan = 520;
  static constexpr std::size_t kMachineIdentifierOffset = 520;
  static constexpr std::size_t kMachineIdentifierSpan = 128;
  static constexpr std::size_t kJobKeyOffset = 648;
  static constexpr std::size_t kJobKeySpan = 64;
  static constexpr std::size_t kJobTypeOffset = 712;
  static constexpr std::size_t kBackupKindOffset = 713;
  static constexpr std::size_t kJobIdOffset = 717;
  static constexpr std::size_t kLastRunOffset = 721;
  static constexpr std::size_t kNextRunOffset = 737;
  static constexpr std::size_t kLastFinishOffset = 753;
  static constexpr std::size_t kPeriodicalOffset = 785;
  static constexpr std::size_t kMachineSizeOffset = 877;
  static constexpr std::size_t kStatusOffset = 893;
  static constexpr std::size_t kBytesDoneOffset = 982;
  static constexpr std::size_t kBytesTotalOffset = 990;
  static constexpr uint8_t kJobTypeBackup = 1;
  static constexpr uint8_t kStatusWaiting = 0;
  static constexpr uint8_t kStatusPreparing = 3;
};

// One backup or restore job that an agent runs, with the agent's client entry. A plain value
// holder that never changes after construction: no lock, any thread.
class JobInfo : public tagPAIREDPERFINFO {
 public:
  JobInfo(const tagPAIREDPERFINFO& record, const BACKUP_SERVER_CLIENT_INFO& agent)
      : tagPAIREDPERFINFO(record), agent_(agent) {}
  virtual ~JobInfo() = default;

  std::string GetMachineName() const { return Text(kMachineNameOffset, kMachineNameSpan); }
  std::string GetMachineIdentifier() const {
    return Text(kMachineIdentifierOffset, kMachineIdentifierSpan);
  }
  std::string GetJobKey() const { return Text(kJobKeyOffset, kJobKeySpan); }
  uint8_t GetJobType() const { return U8(kJobTypeOffset); }
  // "Backup" for job type 1, "Restore" for any other.
  std::string GetJobTypeText() const;
  uint32_t GetBackupKind() const { return U32(kBackupKindOffset); }
  // "Base" for kinds 0 and 1, "Increment" for 2, empty otherwise.
  std::string GetBackupKindText() const;
  uint32_t GetID() const { return U32(kJobIdOffset); }
  SYSTEMTIME GetLastRunTime() const { return Time(kLastRunOffset); }
  SYSTEMTIME GetNextRunTime() const { return Time(kNextRunOffset); }
  SYSTEMTIME GetLastFinishTime() const { return Time(kLastFinishOffset); }
  bool IsPeriodical() const { return U32(kPeriodicalOffset) != 0; }
  uint64_t GetMachineSize() const { return U64(kMachineSizeOffset); }
  uint8_t GetStatus() const { return U8(kStatusOffset); }
  // Bytes done × 100 / bytes in total in unsigned 64-bit arithmetic, 0 when the total is 0.
  int32_t GetPercent() const;
  // The percent as decimal text; empty when the total is 0.
  std::string GetPercentText() const;
  uint32_t GetAgentID() const { return agent_.GetClientID(); }

 private:
  SYSTEMTIME Time(std::size_t offset) const;

  BACKUP_SERVER_CLIENT_INFO agent_;
};

using JobList = std::vector<SharedPtr<JobInfo>>;
