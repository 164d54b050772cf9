/*
 * Turns printf-style statements into lines of the service log. A public writer first checks the
 * current logger and returns when its gate is closed; otherwise it passes its va_list to one
 * shared routine, which creates a LogLine, begins it with the category, formats the text and
 * flushes it. The dump variant drives the LogLine itself, because the bytes have to follow the
 * text before the flush. The logger is fetched anew at each gate, so nothing is cached here.
 */
#include "mirror_plugin/runtime/service_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "mirror_plugin/runtime/log_line.h"
#include "platform/storage_service/plugin_api/logger.h"

namespace duplane {
namespace {

constexpr int kCategoryLimit = 30;

// Consumes `arguments`, but va_end stays with the caller that ran va_start. When no line can be
// created, the statement is dropped without an error.
void WriteStatement(int category, const char* format, va_list arguments) {
  std::unique_ptr<LogLine> line = LogLine::Create();
  if (!line) return;
  line->Begin(category);
  line->PrintfV(format, arguments);
  line->Flush();
}

// The range test must come first: a shift by a negative count or by 32 and more is undefined.
// Category 21 tests bit 0x200000.
bool MaskHas(const ssc::LoggerObject& logger, int category) {
  return category >= 0 && category < 32 && (logger.CategoryMask & (1u << category)) != 0;
}

}  // namespace

bool LogEnabled(int severity, int category) {
  const ssc::LoggerObject* logger = ServiceLogger();
  return logger != nullptr && logger->Level >= severity && MaskHas(*logger, category);
}

bool LogVariableCategoryEnabled(int category) {
  const ssc::LoggerObject* logger = ServiceLogger();
  if (logger == nullptr || logger->Level < kSeverityDetail) return false;
  // A negative category skips the mask; 30 and 31 are refused even if their bits are set, unlike
  // in LogEnabled.
  return category < 0 || (category < kCategoryLimit && MaskHas(*logger, category));
}

void LogWrite(int severity, int category, const char* format, ...) {
  if (!LogEnabled(severity, category)) return;
  va_list arguments;
  va_start(arguments, format);
  WriteStatement(category, format, arguments);
  va_end(arguments);
}

void LogError(int category, const char* format, ...) {
  // Level and mask are not consulted, so a failure is written even when its category is masked
  // out.
  if (ServiceLogger() == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  WriteStatement(category, format, arguments);
  va_end(arguments);
}

void LogWithCategory(int category, const char* format, ...) {
  if (!LogVariableCategoryEnabled(category)) return;
  va_list arguments;
  va_start(arguments, format);
  WriteStatement(category, format, arguments);
  va_end(arguments);
}

void LogAlways(const char* format, ...) {
  if (ServiceLogger() == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  WriteStatement(ssc::kLogCategoryPlugin, format, arguments);
  va_end(arguments);
}

void LogInfo(const char* format, ...) {
  if (!LogEnabled(kSeverityInfo, ssc::kLogCategoryPlugin)) return;
  va_list arguments;
  va_start(arguments, format);
  WriteStatement(ssc::kLogCategoryPlugin, format, arguments);
  va_end(arguments);
}

void LogDetail(const char* format, ...) {
  if (!LogEnabled(kSeverityDetail, ssc::kLogCategoryPlugin)) return;
  va_list arguments;
  va_start(arguments, format);
  WriteStatement(ssc::kLogCategoryPlugin, format, arguments);
  va_end(arguments);
}

void LogDetailDump(const void* data, size_t count, const char* format, ...) {
  if (!LogEnabled(kSeverityDetail, ssc::kLogCategoryPlugin)) return;
  std::unique_ptr<LogLine> line = LogLine::Create();
  if (!line) return;
  line->Begin(ssc::kLogCategoryPlugin);
  va_list arguments;
  va_start(arguments, format);
  line->PrintfV(format, arguments);
  va_end(arguments);
  line->HexDump(data, count);
  line->Flush();
}

// The shown name runs from the last slash to the first dot: "runtime/list.inl.h" gives "list". A
// name without a dot is taken whole, and snprintf cuts it at 63 characters.
void LogAssertFailed(const char* source, int line, const char* condition) {
  const char* name = std::strrchr(source, '/');
  name = name != nullptr ? name + 1 : source;
  const char* dot = std::strchr(name, '.');
  const int name_length =
      dot != nullptr ? static_cast<int>(dot - name) : static_cast<int>(std::strlen(name));
  char shown[64];
  std::snprintf(shown, sizeof shown, "%.*s", name_length, name);
  LogError(ssc::kLogCategoryAssert, "assertion failed: %s:%d (%s)", shown, line, condition);
}

}  // namespace duplane
