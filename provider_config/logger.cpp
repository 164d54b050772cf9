#include "provider_config/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace {

const char* const kFacilityNames[] = {"error: ", "func: ", "Resource: ", "Provider: ", "Configurator: ", nullptr};

constexpr int kFacilityBits = 30;
constexpr std::size_t kFileNameCapacity = 2048;

os::CalendarTime LocalNow() {
  const os::UtcTime now = os::UtcNow();
  return os::ToLocalCalendar(now).value_or(os::ToUtcCalendar(now));
}

}  // namespace

constinit Logger g_logger(0, 0x8FFFFFFFu, kFacilityNames);
Logger* g_activeLogger = nullptr;

bool Logger::IsEnabled(int level, int facility) const {
  if (m_level < level) return false;
  return facility < 0 || (facility < kFacilityBits && (m_mask >> facility & 1u) != 0);
}

const char* Logger::GetFacilityName(int facility) const {
  if (facility < 0) return "Facility ???";
  for (int i = 0; i <= facility; ++i) {
    if (m_facilityNames[i] == nullptr) return "Facility ???";
  }
  return m_facilityNames[facility];
}

void Logger::Write(const char* text, std::size_t length) const {
  if ((m_mask & kLogMaskNoStandardError) == 0) {
    // One write per line keeps the lines of several threads apart; a failure is not reported.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, length);
  }
}

bool Logger::OpenLogFile(const std::string& folder, const std::string& prefix, const std::string& name_format) {
  m_nameFormat = name_format;
  m_prefix = prefix;
  m_folder = folder;
  m_openTime = LocalNow();
  const os::CalendarTime& t = m_openTime;

  char name[kFileNameCapacity];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(name, sizeof name, m_nameFormat.c_str(), m_prefix.c_str(), t.year, t.month, t.day, t.hour,
                t.minute, t.second);
#pragma GCC diagnostic pop
  m_fileName = name;

  ::mkdir(m_folder.c_str(), 0777);  // one level; an existing folder is fine
  char path[kFileNameCapacity];
  std::snprintf(path, sizeof path, "%s%s", m_folder.c_str(), m_fileName.c_str());

  LogLine(1, kFacilityFunction, "Opening log file '%s'.", path);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    const int error = errno;
    LogLine(0, kFacilityError, "*ERROR* Failed to open log file '%s'. (error %d)", path, error);
    return false;
  }
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
  return true;
}

void LogMessage::Begin(int facility) {
  const os::CalendarTime t = LocalNow();
  Printf("%d/%d %d:%02d:%02d.%03d %x %s", t.month, t.day, t.hour, t.minute, t.second, t.milliseconds,
         static_cast<unsigned>(os::CurrentThreadId()), m_logger->GetFacilityName(facility));
}

void LogMessage::Printf(const char* format, ...) {
  const int room = kCapacity - m_length;
  va_list arguments;
  va_start(arguments, format);
  const int count = std::vsnprintf(m_text + m_length, static_cast<std::size_t>(room) + 1, format, arguments);
  va_end(arguments);
  // A piece that does not fit whole is dropped whole; what came before it stays.
  if (count > 0 && count <= room) {
    m_length += count;
  } else {
    m_text[m_length] = '\0';
  }
}

void LogMessage::Append(const char* text) {
  for (; *text != '\0' && m_length < kCapacity; ++text) m_text[m_length++] = *text;
  m_text[m_length] = '\0';
}

void LogMessage::HexDump(const void* bytes, std::size_t count) {
  constexpr std::size_t kRowBytes = 16;
  constexpr std::size_t kFieldWidth = 65;
  constexpr std::size_t kCharacterColumn = 48;
  static const char kDigits[] = "0123456789abcdef";
  const auto* data = static_cast<const unsigned char*>(bytes);
  Append("\r\n");
  for (std::size_t offset = 0; offset < count && m_length < kCapacity; offset += kRowBytes) {
    char field[kFieldWidth + 1];
    std::memset(field, ' ', kFieldWidth);
    field[kFieldWidth] = '\0';
    for (std::size_t i = 0; i < kRowBytes && offset + i < count; ++i) {
      const unsigned char byte = data[offset + i];
      field[3 * i] = kDigits[byte >> 4];
      field[3 * i + 1] = kDigits[byte & 0x0F];
      field[kCharacterColumn + i] = byte < 32 ? '.' : static_cast<char>(byte);
    }
    Printf(" %04x  %65s\r\n", static_cast<unsigned>(offset), field);
  }
}

void LogMessage::Flush() {
  if (m_length > 0 && m_length < kCapacity - 1 && m_text[m_length - 1] != '\n') {
    m_text[m_length++] = '\r';
    m_text[m_length++] = '\n';
  }
  m_text[m_length] = '\0';
  m_logger->Write(m_text, static_cast<std::size_t>(m_length));
  m_length = 0;
}

void LogLine(int level, int facility, const char* format, ...) {
  Logger* logger = g_activeLogger;
  if (logger == nullptr) return;
  if (level > 0 && !logger->IsEnabled(level, facility)) return;
  LogMessage message(logger);
  message.Begin(facility);
  char text[LogMessage::kCapacity + 1];
  va_list arguments;
  va_start(arguments, format);
  const int count = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // An overlong message is dropped from its line, which then carries the prefix alone.
  if (count > 0 && static_cast<std::size_t>(count) < sizeof text) message.Printf("%s", text);
  message.Flush();
}

ScopeTrace::ScopeTrace(const char* function_name) : m_name(function_name) {
  LogLine(3, kFacilityFunction, ">>> %s", m_name);
}

ScopeTrace::~ScopeTrace() { LogLine(3, kFacilityFunction, "<<< %s", m_name); }
