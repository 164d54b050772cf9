#include "console/backup/model/job_info.h"

std::string JobInfo::GetJobTypeText() const {
  return GetJobType() == kJobTypeBackup ? "Backup" : "Restore";
}

std::string JobInfo::GetBackupKindText() const {
  switch (GetBackupKind()) {
    case 0:
    case 1:
      return "Base";
    case 2:
      return "Increment";
    default:
      return std::string();
  }
}

int32_t JobInfo::GetPercent() const {
  const uint64_t total = U64(kBytesTotalOffset);
  if (total == 0) return 0;
  return static_cast<int32_t>(U64(kBytesDoneOffset) * 100 / total);
}

std::string JobInfo::GetPercentText() const {
  return U64(kBytesTotalOffset) == 0 ? std::string() : std::to_string(GetPercent());
}

SYSTEMTIME JobInfo::Time(std::size_t offset) const {
  const auto field = [&](std::size_t index) {
    return static_cast<uint16_t>(U8(offset + 2 * index) | (U8(offset + 2 * index + 1) << 8));
  };
  SYSTEMTIME time;
  time.wYear = field(0);
  time.wMonth = field(1);
  time.wDayOfWeek = field(2);
  time.wDay = field(3);
  time.wHour = field(4);
  time.wMinute = field(5);
  time.wSecond = field(6);
  time.wMilliseconds = field(7);
  return time;
}
