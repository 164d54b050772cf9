/*
 * Formats the entry and exit lines of traced functions and passes them to the active logger. A
 * `FunctionTrace` ties the pair to a scope, and both lines go through the same check of the log
 * level.
 */
#include "cim_provider/core/trace.h"

#include <string>

#include "provider_config/logger.h"

namespace cimple {
namespace {

// "dir/resource.cpp" gives "resource".
std::string FileStem(const char* path) {
  std::string name = path;
  // The directory goes first, so a dot in it is not taken for the extension: "a.b/file" gives
  // "file".
  if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

void Trace(const char* format, const char* file, int line, const char* method) {
  Logger* logger = g_activeLogger;
  // Checked before the file name is built, so a disabled trace costs no string work.
  if (logger == nullptr || !logger->IsEnabled(3, kFacilityFunction)) return;
  LogLine(3, kFacilityFunction, format, FileStem(file).c_str(), line, method);
}

}  // namespace

void TraceEnter(const char* file, int line, const char* method) {
  Trace("LOG_ENTER: %s(%d) %s", file, line, method);
}

void TraceExit(const char* file, int line, const char* method) {
  Trace("LOG_EXIT: %s(%d) %s", file, line, method);
}

FunctionTrace::FunctionTrace(const char* file, int line, const char* method)
    : m_file(file), m_line(line), m_method(method) {
  TraceEnter(m_file, m_line, m_method);
}

// Runs on early returns and exceptions too, and repeats the line number given at entry.
FunctionTrace::~FunctionTrace() { TraceExit(m_file, m_line, m_method); }

}  // namespace cimple
