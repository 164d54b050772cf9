#include "mirror_plugin/header/disk_trace.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

void TraceV(int32_t level, const char* marker, const char* function, const char* format,
            va_list arguments) {
  if (TraceLogLevel() < level) return;
  char message[2048];
  std::vsnprintf(message, sizeof message, format, arguments);
  LvLogPrefix(marker, function);
  LvLogPrint("%s", message);
}

}  // namespace

DiskTrace::DiskTrace(const char* function) : function_(function) {
  LvTrace(kTraceDetailLevel, kTraceLvEnter, function_, ">>\r\n");
}

DiskTrace::DiskTrace(const char* function, const char* parameters, ...) : function_(function) {
  LvTrace(kTraceDetailLevel, kTraceLvEnter, function_, ">>\r\n");
  va_list arguments;
  va_start(arguments, parameters);
  TraceV(kTraceDetailLevel, kTraceLvInfo, function_, parameters, arguments);
  va_end(arguments);
}

uint32_t DiskTrace::Fail(uint32_t code, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TraceV(kTraceErrorLevel, kTraceLvError, function_, format, arguments);
  va_end(arguments);
  os::SetThreadError(code);
  return code;
}

void DiskTrace::Note(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TraceV(kTraceDetailLevel, kTraceLvInfo, function_, format, arguments);
  va_end(arguments);
}

uint32_t DiskTrace::Return(uint32_t code) {
  os::SetThreadError(code);
  LvTrace(kTraceDetailLevel, kTraceLvLeave, function_, "return (0x%x)\r\n", code);
  return code;
}

void DiskTrace::ExitWithPointer(const void* pointer, uint32_t code) {
  os::SetThreadError(code);
  LvTrace(kTraceDetailLevel, kTraceLvLeave, function_, "return (0x%" PRIxPTR ")\r\n",
          reinterpret_cast<uintptr_t>(pointer));
}

uint32_t DiskAccessorFailed(const char* function) {
  LvTrace(kTraceErrorLevel, kTraceLvError, function,
          "%s exiting with error: invalid argument(s) passed(%d).\n", function,
          int(os::kErrorInvalidParameter));
  return os::SetThreadError(os::kErrorInvalidParameter);
}

}  // namespace duplane
