// The service's log files under DIR/logs: their list and their download.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "platform/os/file_system.h"
#include "platform/storage_service/control/commands/file_bytes.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"

namespace storage_service::control {
namespace {

constexpr char kCurrentLog[] = "service.log";
// One download carries at most this much; a client asks again from an offset for more.
constexpr uint64_t kMaxDownloadBytes = 64ull << 20;
// 100-nanosecond intervals from 1601-01-01 to 1970-01-01, the file-time epoch of the wire.
constexpr int64_t kFileTimeOfUnixEpoch = 116444736000000000;

std::string LogsFolder(const CommandServices& services) { return services.dataFolder + "/logs"; }

int64_t FileTime(std::chrono::system_clock::time_point time) {
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count() / 100;
  return kFileTimeOfUnixEpoch + ticks;
}

// A log is named by its plain file name in the logs folder; nothing else is ever read.
bool IsLogName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\:*?\"<>|") == std::string::npos &&
         name.find("..") == std::string::npos;
}

// The number of a rotated log "service.log.N" (N > 0), 0 for any other name.
int32_t RotationNumber(const std::string& name) {
  const std::string rotated = std::string(kCurrentLog) + ".";
  if (name.rfind(rotated, 0) != 0) return 0;
  char* end = nullptr;
  const long number = std::strtol(name.c_str() + rotated.size(), &end, 10);
  return end != nullptr && *end == '\0' && number > 0 && number < INT32_MAX ? static_cast<int32_t>(number) : 0;
}

ControlReply LogList(CommandServices& services) {
  std::vector<os::DirectoryEntry> files;
  const os::ErrorCode listed = os::ListFolder(LogsFolder(services), "*", &files);
  if (listed != os::kErrorSuccess && listed != os::kErrorFileNotFound) {
    return ErrorReply(kStatusFailed, "cannot list '" + LogsFolder(services) + "': " + os::ErrorText(listed));
  }
  // The current log is 0, "service.log.N" is N, other files follow the highest rotation.
  int32_t next = 1;
  for (const os::DirectoryEntry& file : files) next = std::max(next, RotationNumber(file.name) + 1);
  std::string body = "<response>";
  for (const os::DirectoryEntry& file : files) {
    if (file.info.directory || !IsLogName(file.name)) continue;
    const int32_t rotation = RotationNumber(file.name);
    const int32_t index = file.name == kCurrentLog ? 0 : rotation > 0 ? rotation : next++;
    body += "<log><index>" + std::to_string(index) + "</index><LogFilename>" +
            XmlEscaped(file.name) + "</LogFilename><LogSize>" + std::to_string(file.info.size) +
            "</LogSize><LogFiletime>" + std::to_string(FileTime(file.info.last_write_time)) +
            "</LogFiletime><Length>" + std::to_string(file.info.size) + "</Length></log>";
  }
  ControlReply reply;
  reply.xmlBody = body + "</response>";
  return reply;
}

ControlReply GetLog(CommandServices& services, const CommandLine& line) {
  const std::string name = OptionText(line, "LogFileName").empty() ? kCurrentLog
                                                                   : OptionText(line, "LogFileName");
  if (!IsLogName(name)) return ErrorReply(kStatusParameterError, "the log name '" + name + "' is invalid");
  const uint64_t offset = std::strtoull(OptionText(line, "Offset").c_str(), nullptr, 10);
  const std::string length = OptionText(line, "Length");
  const uint64_t wanted = length.empty() ? kMaxDownloadBytes
                                         : std::min<uint64_t>(kMaxDownloadBytes, std::strtoull(length.c_str(), nullptr, 10));
  std::string bytes;
  const os::ErrorCode read = ReadFileBytes(LogsFolder(services) + "/" + name, offset, wanted, &bytes);
  if (read != os::kErrorSuccess) {
    return ErrorReply(kStatusFailed, "cannot read the log '" + name + "': " + os::ErrorText(read));
  }
  ControlReply reply;
  // The bytes that follow, under both names: the plain download reads LogSize, the copy of a
  // listed log (which knows the file's size already) reads Length.
  reply.Field("LogFilename", name)
      .Field("LogSize", std::to_string(bytes.size()))
      .Field("Length", std::to_string(bytes.size()));
  reply.payload = std::move(bytes);
  return reply;
}

}  // namespace

void AddLogCommands(CommandTable& table, CommandServices& services) {
  CommandServices* s = &services;
  table.Add("getloglist", CommandTable::Access::kLoggedIn,
            [s](ControlSession&, const CommandLine&) { return LogList(*s); });
  table.Add("getlog", CommandTable::Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return GetLog(*s, line); });
}

}  // namespace storage_service::control
