#include "platform/os/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <utility>

#include "platform/os/folders.h"

namespace os {

DynamicLibrary::~DynamicLibrary() { Close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      error_text_(std::move(other.error_text_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    error_text_ = std::move(other.error_text_);
  }
  return *this;
}

ErrorCode DynamicLibrary::Open(const std::string& path) {
  Close();
  error_text_.clear();
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = dlerror();
    error_text_ = text != nullptr ? text : "cannot load '" + path + "'";
    struct stat info {};
    return SetThreadError(stat(path.c_str(), &info) == 0 ? kErrorBadExeFormat : kErrorModNotFound);
  }
  handle_ = handle;
  path_ = path;
  return kErrorSuccess;
}

void DynamicLibrary::Close() {
  if (handle_ == nullptr) return;
  dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

void* DynamicLibrary::Symbol(const char* name) {
  if (handle_ == nullptr) {
    error_text_ = std::string("no library is loaded to look up '") + name + "' in";
    SetThreadError(kErrorInvalidHandle);
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle_, name);
  if (const char* text = dlerror(); text != nullptr || address == nullptr) {
    error_text_ = text != nullptr ? text : path_ + ": symbol '" + name + "' is null";
    SetThreadError(kErrorProcNotFound);
    return nullptr;
  }
  return address;
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  link_map* module = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 ||
      module == nullptr) {
    return "";
  }
  // The loader keeps no name for the executable itself.
  if (module->l_name == nullptr || module->l_name[0] == '\0') return ExecutablePath();
  return module->l_name;
}

}  // namespace os
