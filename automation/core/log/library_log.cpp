#include "automation/core/log/library_log.h"

#include <cstdarg>

#include "foundation/logging/old_console_logs.h"
#include "foundation/logging/text_message_builder.h"
#include "foundation/text/format_text.h"
#include "foundation/text/unicode_text.h"
#include "platform/os/file_system.h"
#include "platform/os/folders.h"

namespace lumivanex {

namespace {

std::string Line(LogLevel kind, uint32_t code, std::string_view message) {
  TextMessageBuilder line(Profile::kAutomation, kind, code, "");
  line.Append(message);
  return line.GetText();
}

// The opening and closing lines, framed by the builder's single characters.
std::string FramedInfoLine(std::string_view message) {
  TextMessageBuilder line(Profile::kAutomation, LogLevel::kInfo, 0, "");
  line.Append('*').Append(message).Append('*');
  return line.GetText();
}

}  // namespace

LogManager::~LogManager() { Disable(); }

LogManager& LogManager::Instance() {
  // Made once, on whichever thread comes first, and never destroyed: the root object switches
  // the log off when the COM layer releases it at process exit, after this library's own
  // statics have ended, and Destroy cannot pull it away from a thread that is writing.
  static LogManager* const log = new LogManager;
  return *log;
}

void LogManager::Destroy() {
  LogManager& log = Instance();
  std::lock_guard<std::mutex> guard(log.lock_);
  log.DisableLocked();
  log.fileName_.clear();
  log.folder_.clear();
  log.append_ = true;
  log.level_ = kDefaultLevel;
}

std::string LogManager::DefaultFolder() { return os::UserDataFolder() + "/LumivaneXLogs/"; }

void LogManager::Enable(const std::string& fileName, const std::string& folder, bool append,
                        int level) {
  std::lock_guard<std::mutex> guard(lock_);
  if (enabled_ || fileName.empty()) return;
  folder_ = folder.empty() ? DefaultFolder() : folder;
  append_ = append;
  fileName_ = fileName;
  level_ = level;
  RemoveOldConsoleLogs(folder_, static_cast<std::size_t>(kKeptFiles));
  if (!OpenFile(folder_ + fileName_, append_)) return;
  enabled_ = true;
  WriteLocked(FramedInfoLine(" LUMIVANEX LOG STARTED!"));
}

bool LogManager::OpenFile(const std::string& path, bool append) {
  os::FileInfo info;
  const bool extend = append && os::QueryFileInfo(path, &info) == os::kErrorSuccess;
  const os::ErrorCode folderState = os::QueryFileInfo(folder_, &info);
  if (folderState == os::kErrorFileNotFound || folderState == os::kErrorPathNotFound) {
    os::MakeFolder(folder_);
  }
  const os::FileDisposition disposition =
      extend ? os::FileDisposition::kOpenExisting : os::FileDisposition::kCreateAlways;
  if (file_.Open(path, os::kAccessWrite, os::kShareRead, disposition) != os::kErrorSuccess) {
    return false;
  }
  std::uint64_t size = 0;
  if (file_.Size(&size) != os::kErrorSuccess || file_.Seek(size) != os::kErrorSuccess) {
    const os::ErrorCode reason = os::ThreadError();
    file_.Close();
    os::SetThreadError(reason);
    return false;
  }
  return true;
}

void LogManager::Disable() {
  std::lock_guard<std::mutex> guard(lock_);
  DisableLocked();
}

void LogManager::DisableLocked() {
  if (!enabled_) return;
  WriteLocked(FramedInfoLine(" LUMIVANEX LOG CLOSED!"));
  file_.Flush();
  file_.Close();
  enabled_ = false;
}

void LogManager::Write(std::string_view line) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (enabled_) WriteLocked(line);
}

void LogManager::WriteLocked(std::string_view line) {
  // The file holds UTF-8, the code page the library converts to; what cannot be shown there
  // is replaced, so the line is written whole. A failed write (a full disk) loses this line.
  const std::string text = WideToUtf8(Utf8ToWide(line));
  file_.Write(text.data(), text.size());
}

void LogManager::LogInfo(const char* format, ...) {
  if (!enabled_) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string message = FormatTextV(format, arguments);
  va_end(arguments);
  Write(Line(LogLevel::kInfo, 0, message));
}

void LogManager::LogError(uint32_t code, const char* format, ...) {
  if (!enabled_) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string message = FormatTextV(format, arguments);
  va_end(arguments);
  Write(Line(LogLevel::kError, code, message));
}

void LogManager::LogFunction(int level, const char* format, ...) {
  if (!enabled_ || level > level_) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string message = FormatTextV(format, arguments);
  va_end(arguments);
  Write(Line(LogLevel::kFunction, 0, message));
}

void LogManager::Error(std::string_view text) {
  if (enabled_) Write(Line(LogLevel::kError, 0, text));
}

void LogManager::Info(std::string_view text) {
  if (enabled_) Write(Line(LogLevel::kInfo, 0, text));
}

}  // namespace lumivanex
