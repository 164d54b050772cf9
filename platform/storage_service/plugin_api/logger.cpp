/*
 * Turns a logger's address into text and back, so that the pointer can travel as a pair's value.
 */
#include "platform/storage_service/plugin_api/logger.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace ssc {

std::string FormatLoggerAddress(const LoggerObject* logger) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(logger));
  return text;
}

LoggerObject* ParseLoggerAddress(const char* text) {
  if (text == nullptr || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return nullptr;
  char* end = nullptr;
  // strtoull reports overflow through errno and leaves it alone on success, so an old error has to
  // be cleared first.
  errno = 0;
  const unsigned long long value = std::strtoull(text + 2, &end, 16);
  if (errno != 0 || end == text + 2 || *end != '\0') return nullptr;
  return reinterpret_cast<LoggerObject*>(static_cast<uintptr_t>(value));
}

}  // namespace ssc
