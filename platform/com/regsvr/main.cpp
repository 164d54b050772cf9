// lumivane-regsvr [-u] MODULE
//
// Registers (or with -u unregisters) an in-process COM server by calling its
// DllRegisterServer (DllUnregisterServer). Prints what failed with the HRESULT and the
// server's error information; exits 0 on success, 1 when the call fails, 2 when the module
// cannot be loaded or the command line is wrong.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/com/error_info.h"
#include "platform/com/module.h"
#include "platform/com/ptr.h"
#include "platform/com/runtime.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/option_reader.h"

int main(int argc, char** argv) {
  bool unregister = false;
  std::string module;
  os::OptionReader reader("lumivane-regsvr");
  reader.Flag("-u", &unregister, "call the module's DllUnregisterServer instead of DllRegisterServer");
  reader.Operand(os::TextValue(&module, "MODULE"), "the in-process server's module");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  char resolved[PATH_MAX];
  const std::string path = ::realpath(module.c_str(), resolved) ? resolved : module;
  os::DynamicLibrary library;
  if (library.Open(path) != os::kErrorSuccess) {
    std::fprintf(stderr, "lumivane-regsvr: cannot load module '%s': %s\n", path.c_str(), library.error_text().c_str());
    return 2;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto function = library.FunctionNamed<DllRegisterServerFunction>(entry);
  if (!function) {
    std::fprintf(stderr, "lumivane-regsvr: module '%s' has no %s\n", path.c_str(), entry);
    return 2;
  }
  CoInitialize(nullptr);
  const HRESULT hr = function();
  std::string detail;
  com::Ptr<IErrorInfo> info;
  if (FAILED(hr) && GetErrorInfo(0, info.Out()) == S_OK && info) {
    BSTR description = nullptr;
    info->GetDescription(&description);
    detail = ": " + com::ToUtf8(description);
    SysFreeString(description);
  }
  info.Reset();
  CoUninitialize();
  if (FAILED(hr)) {
    std::fprintf(stderr, "lumivane-regsvr: %s of '%s' failed with 0x%08X%s\n", entry, path.c_str(),
                 static_cast<unsigned>(hr), detail.c_str());
    return 1;
  }
  std::printf("%s of '%s' succeeded\n", entry, path.c_str());
  return 0;
}
