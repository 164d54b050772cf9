#pragma once

#include <string>

#include "platform/os/error.h"

namespace os {

// A shared library loaded at run time by path, with its symbols looked up by name. Loading
// resolves every symbol at once and keeps the library's symbols to itself (they do not serve
// libraries loaded later). Failures give the Windows error (kErrorModNotFound 126 for a missing
// file, kErrorBadExeFormat 193 for a file that is no loadable library, kErrorProcNotFound 127 for
// a missing symbol), store it as the thread's last error and keep the loader's own text in
// error_text(). One owner; not copyable, movable; Symbol may be called from any thread while no
// Open or Close runs. Closing (or destroying) unloads the library: pointers taken from it die.
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library at `path`, unloading the one held before.
  ErrorCode Open(const std::string& path);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }

  // The address of `name`, or null (then error_text() names the symbol and the library).
  void* Symbol(const char* name);
  template <typename Function>
  Function FunctionNamed(const char* name) {
    return reinterpret_cast<Function>(Symbol(name));
  }

  // The loader's text of the last failure of Open or Symbol.
  const std::string& error_text() const { return error_text_; }
  void* native_handle() const { return handle_; }

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_text_;
};

// The path of the executable or shared library that holds the code or data at `address`, or ""
// when none does.
std::string ModulePathOf(const void* address);

}  // namespace os
