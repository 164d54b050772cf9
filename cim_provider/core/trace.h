#pragma once

// The provider's function traces: "LOG_ENTER: %s(%d) %s" at the start of a traced function and
// "LOG_EXIT: %s(%d) %s" before it returns, with the source file's name without extension, the
// line and the fully qualified method name, at level 3 of facility 1 of the provider log. Any
// thread.

namespace cimple {

void TraceEnter(const char* file, int line, const char* method);
void TraceExit(const char* file, int line, const char* method);

// Writes the entry line when made and the exit line when it goes out of scope.
class FunctionTrace {
 public:
  FunctionTrace(const char* file, int line, const char* method);
  ~FunctionTrace();
  FunctionTrace(const FunctionTrace&) = delete;
  FunctionTrace& operator=(const FunctionTrace&) = delete;

 private:
  const char* m_file;
  int m_line;
  const char* m_method;
};

}  // namespace cimple

// Traces the enclosing function under `method` ("cimple::Resource::ClearMemory").
#define LUMIVANE_TRACE(method) ::cimple::FunctionTrace lumivane_function_trace(__FILE__, __LINE__, method)
