#include "mirror_plugin/runtime/log_line.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/os/time.h"
#include "platform/storage_service/plugin_api/logger.h"

namespace duplane {
namespace {

std::atomic<ssc::LoggerObject*> g_pLogger{nullptr};

// Written after the category text of every prefix; the plug-in names no module of its own.
constexpr char kModulePrefix[] = "";

constexpr size_t kHexRowBytes = 16;
constexpr size_t kHexRowText = 65;

// One hex-dump row: hex digits at 3i, 3i+1, the byte itself (or '.') at 48+i, blanks elsewhere.
void BuildHexRow(const uint8_t* bytes, size_t count, char (&row)[kHexRowText + 1]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::memset(row, ' ', kHexRowText);
  row[kHexRowText] = '\0';
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    row[3 * i] = kDigits[b >> 4];
    row[3 * i + 1] = kDigits[b & 0xF];
    row[3 * kHexRowBytes + i] = b >= 0x20 ? static_cast<char>(b) : '.';
  }
}

}  // namespace

ssc::LoggerObject* ServiceLogger() { return g_pLogger.load(std::memory_order_acquire); }

void SetServiceLogger(ssc::LoggerObject* logger) {
  g_pLogger.store(logger, std::memory_order_release);
}

LogLine::LogLine() : logger_(ServiceLogger()) { text_[0] = '\0'; }

std::unique_ptr<LogLine> LogLine::Create() {
  return std::unique_ptr<LogLine>(new (std::nothrow) LogLine());
}

void LogLine::Clear() {
  position_ = 0;
  text_[0] = '\0';
}

void LogLine::AppendByte(char c) {
  text_[position_++] = c;
  text_[position_] = '\0';
}

void LogLine::Begin(int category) {
  Clear();
  const os::CalendarTime local =
      os::ToLocalCalendar(os::UtcNow()).value_or(os::ToUtcCalendar(os::UtcNow()));
  const char* category_text = logger_ != nullptr ? logger_->GetCategoryText(category) : nullptr;
  Printf("%d/%d %d:%02d:%02d.%03d %x %s%s", local.month, local.day, local.hour, local.minute,
         local.second, local.milliseconds, os::CurrentThreadId(),
         category_text != nullptr ? category_text : "", kModulePrefix);
}

LogLine& LogLine::Printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintfV(format, arguments);
  va_end(arguments);
  return *this;
}

LogLine& LogLine::PrintfV(const char* format, va_list arguments) {
  va_list again;
  va_copy(again, arguments);
  const int limit = kFormatLimit - position_;
  const int written = std::vsnprintf(text_ + position_, limit, format, arguments);
  if (written >= 0 && written < limit) {
    position_ += written;
  } else if (position_ > 0) {
    // What is there becomes a line of its own; the entry starts the next one.
    text_[position_] = '\0';
    Flush();
    PrintfV(format, again);
  } else {
    // Longer than a whole line: the cut entry goes out alone, then the marker.
    position_ = static_cast<int32_t>(std::strlen(text_));
    Flush();
    Printf("\r\n<overflow>\r\n");
  }
  va_end(again);
  return *this;
}

LogLine& LogLine::HexDump(const void* data, size_t count) {
  for (const char c : {'\r', '\n'}) {
    if (position_ < kFormatLimit) AppendByte(c);
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t offset = 0; offset < count && position_ < kFormatLimit; offset += kHexRowBytes) {
    char row[kHexRowText + 1];
    BuildHexRow(bytes + offset, count - offset < kHexRowBytes ? count - offset : kHexRowBytes, row);
    Printf(" %04x  %65s\r\n", static_cast<unsigned>(offset), row);
  }
  return *this;
}

int LogLine::Flush() {
  if (position_ == 0) return 0;
  if (position_ < kFormatLimit - 1 && text_[position_ - 1] != '\n') {
    AppendByte('\r');
    AppendByte('\n');
  }
  int result = 0;
  if (logger_ != nullptr) {
    const uint32_t cut_count = logger_->GetCutStringCount();
    if (cut_count != 0) CutStrings(logger_->GetCutStrings(), cut_count);
    result = logger_->WriteLine(text_);
  }
  Clear();
  return result;
}

void LogLine::CutStrings(const char* const* texts, uint32_t count) {
  if (texts == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    const char* cut = texts[i];
    if (cut == nullptr || cut[0] == '\0') continue;
    // A secret is removed whole, however long it is, so that no part of it stays in the line.
    const size_t length = std::strlen(cut);
    for (char* at = std::strstr(text_, cut); at != nullptr; at = std::strstr(at, cut)) {
      std::memmove(at, at + length, std::strlen(at + length) + 1);
      position_ -= static_cast<int32_t>(length);
    }
  }
}

}  // namespace duplane
