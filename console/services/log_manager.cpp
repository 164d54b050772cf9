#include "console/services/log_manager.h"

#include <cstdarg>
#include <memory>
#include <mutex>

#include "console/model/configuration_manager.h"
#include "console/services/console_version.h"
#include "foundation/logging/old_console_logs.h"
#include "foundation/sync/critical_section_owner.h"
#include "foundation/system/system_info.h"
#include "foundation/text/format_text.h"
#include "platform/os/file_system.h"

namespace {

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The name without its extension, followed by ".bak".
std::string BackupName(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + ".bak";
}

std::mutex instanceLock;
std::unique_ptr<LogManager> instance;

}  // namespace

LogManager::~LogManager() { Stop(); }

void LogManager::Open(const std::string& fileName, const std::string& folder, bool keepBackup) {
  if (enabled_ || fileName.empty()) return;
  folder_ = folder.empty() ? GetConfigurationManager().GetApplicationFolder() + "LVLogs/"
                           : WithSeparator(folder);
  keepBackup_ = keepBackup;
  fileName_ = fileName;
  DeleteOldLogs();
  if (!OpenFile()) return;
  enabled_ = true;
  WriteHeader();
}

void LogManager::DeleteOldLogs() const {
  RemoveOldConsoleLogs(folder_, static_cast<size_t>(kKeepCount));
}

bool LogManager::OpenFile() {
  const std::string path = folder_ + fileName_;
  os::FileInfo info;
  if (keepBackup_ && os::QueryFileInfo(path, &info) == os::kErrorSuccess) {
    const std::string backup = folder_ + BackupName(fileName_);
    const os::ErrorCode removed = os::RemoveFile(backup);
    if (removed != os::kErrorSuccess && removed != os::kErrorFileNotFound) return false;
    if (os::MovePath(path, backup, os::kMoveFlagsNone) != os::kErrorSuccess) return false;
  }
  const os::ErrorCode folderState = os::QueryFileInfo(folder_, &info);
  if (folderState == os::kErrorFileNotFound || folderState == os::kErrorPathNotFound) {
    if (os::MakeFolder(folder_) != os::kErrorSuccess) return false;
  }
  CCriticalSectionOwner guard(&lock_);
  return file_.Open(path, os::kAccessWrite, os::kShareReadWrite,
                    os::FileDisposition::kCreateAlways) == os::kErrorSuccess;
}

void LogManager::WriteHeader() {
  LogInfo("* MANAGEMENT CONSOLE STARTED!*");
  const ConsoleVersion version = GetConsoleVersion();
  LogInfo("Current Version %s (Build %s, %s)", version.fileVersion, version.buildDate,
          version.buildTime);
  const DllVersionInfo controls = GetDllVersion("ComCtl32.dll");
  LogInfo("ComCtl32.dll version %u.%u.%u( Platform ID %u).", controls.major, controls.minor,
          controls.build, controls.platformId);
  const OSVersionInfo system = GetOSVersionInfo();
  LogInfo("OS version %u.%u.%u(Platform ID %u) %s.", system.major, system.minor, system.build,
          system.platformId, system.servicePack.c_str());
}

void LogManager::Stop() {
  if (!enabled_) return;
  LogInfo("* MANAGEMENT CONSOLE CLOSED!*");
  CCriticalSectionOwner guard(&lock_);
  file_.Close();
  enabled_ = false;
}

void LogManager::WriteLine(LogLevel level, uint32_t code, std::string_view message) {
  TextMessageBuilder line(Profile::kConsole, level, code, "");
  line.Append(message);
  Write(line.GetText());
}

void LogManager::LogError(uint32_t code, const char* format, ...) {
  if (!enabled_) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string message = FormatTextV(format, arguments);
  va_end(arguments);
  WriteLine(LogLevel::kError, code, message);
}

void LogManager::LogWarning(std::string_view text) {
  if (enabled_) WriteLine(LogLevel::kWarning, 0, text);
}

void LogManager::Error(std::string_view text) {
  if (enabled_) WriteLine(LogLevel::kError, 0, text);
}

void LogManager::Info(std::string_view text) {
  if (enabled_) WriteLine(LogLevel::kInfo, 0, text);
}

void LogManager::LogInfo(const char* format, ...) {
  if (!enabled_) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string message = FormatTextV(format, arguments);
  va_end(arguments);
  WriteLine(LogLevel::kInfo, 0, message);
}

void LogManager::LogBuffer(const void* bytes, std::size_t count, const char* format, ...) {
  if (!enabled_) return;
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatTextV(format, arguments);
  va_end(arguments);
  static const char kDigits[] = "0123456789ABCDEF";
  const auto* data = static_cast<const unsigned char*>(bytes);
  message += " buffer=\"";
  for (std::size_t i = 0; i < count; ++i) {
    message += kDigits[data[i] >> 4];
    message += kDigits[data[i] & 15];
  }
  message += '"';
  WriteLine(LogLevel::kInfo, 0, message);
}

void LogManager::LogEnter(std::string_view text) {
  if (enabled_) WriteLine(LogLevel::kEnter, 0, text);
}

void LogManager::LogLeave(std::string_view text) {
  if (enabled_) WriteLine(LogLevel::kLeave, 0, text);
}

void LogManager::Write(std::string_view line) {
  if (!enabled_) return;
  CCriticalSectionOwner guard(&lock_);
  // A failed write (a full disk) loses this line only.
  if (file_.IsOpen()) file_.Write(line.data(), line.size());
}

LogManager& GetLogManager() {
  std::lock_guard<std::mutex> guard(instanceLock);
  if (!instance) {
    instance = std::make_unique<LogManager>();
    InstallLogSink(*instance);
  }
  return *instance;
}

void ReleaseLogManager() {
  std::unique_ptr<LogManager> released;
  {
    std::lock_guard<std::mutex> guard(instanceLock);
    released = std::move(instance);
  }
  if (released) RemoveLogSink(*released);
  if (released) released->Stop();
}

LogEnterLeave::LogEnterLeave(const char* scopeName) : scopeName_(scopeName) {
  GetLogManager().LogInfo(">>> %s", scopeName_);
}

LogEnterLeave::~LogEnterLeave() { GetLogManager().LogInfo("<<< %s", scopeName_); }
