#include "mirror_plugin/link/transport/initiator_library.h"

#include <mutex>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/error.h"
#include "platform/os/folders.h"

namespace duplane {
namespace {

struct Binding {
  std::mutex lock;
  os::DynamicLibrary module;
  InitiatorLibrary entries;
  uint32_t count = 0;
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

template <typename Function>
bool LoadFunction(os::DynamicLibrary& module, Function& function, const char* entry) {
  function = module.FunctionNamed<Function>(entry);
  if (function != nullptr) return true;
  LogAlways("%s: EXITing with failure, GetProcAddress(\"%s\") failed, error code %d",
            "CNIXInitiatorISCSITransport::LoadFunction", entry,
            static_cast<int>(os::kErrorProcNotFound));
  return false;
}

bool BindAll(os::DynamicLibrary& module, InitiatorLibrary& entries) {
  return entries.BindAll(
      [&](auto& function, const char* entry) { return LoadFunction(module, function, entry); });
}

}  // namespace

uint32_t AcquireInitiatorLibrary(const char* name) {
  Binding& binding = TheBinding();
  std::lock_guard<std::mutex> hold(binding.lock);
  if (binding.count == 0) {
    const std::string path = os::ExecutableFolder() + "/../lib/" + carrowend::kLibraryFile;
    const os::ErrorCode opened = binding.module.Open(path);
    if (opened != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, LoadLibrary(\"%s\") failed, error code %d (%s)", name,
                path.c_str(), static_cast<int>(opened), binding.module.error_text().c_str());
      return opened;
    }
    if (!BindAll(binding.module, binding.entries)) {
      binding.module.Close();
      binding.entries = {};
      return os::kErrorProcNotFound;
    }
  }
  ++binding.count;
  return os::kErrorSuccess;
}

void ReleaseInitiatorLibrary() {
  Binding& binding = TheBinding();
  std::lock_guard<std::mutex> hold(binding.lock);
  if (binding.count == 0 || --binding.count > 0) return;
  binding.module.Close();
  binding.entries = {};
}

bool IsInitiatorLibraryBound() {
  Binding& binding = TheBinding();
  std::lock_guard<std::mutex> hold(binding.lock);
  return binding.count > 0;
}

const InitiatorLibrary& BoundInitiatorLibrary() { return TheBinding().entries; }

}  // namespace duplane
