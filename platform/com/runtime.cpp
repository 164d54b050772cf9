#include "platform/com/runtime.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/com/module.h"
#include "platform/com/ptr.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/registry.h"

namespace {

struct ThreadState {
  int count = 0;
  DWORD model = COINIT_APARTMENTTHREADED;
};
thread_local ThreadState t_state;

// A server module loaded by activation, kept until CoFreeUnusedLibraries unloads it.
struct LoadedServer {
  std::string path;
  os::DynamicLibrary library;
  DllGetClassObjectFunction get_class_object = nullptr;
  DllCanUnloadNowFunction can_unload_now = nullptr;
};

// The table of loaded servers. Recursive, because a server's DllGetClassObject may itself
// activate classes. Never destroyed, so that servers stay usable up to the process's end.
struct ServerTable {
  std::recursive_mutex mutex;
  std::vector<std::unique_ptr<LoadedServer>> servers;
};
ServerTable& Servers() {
  static ServerTable* table = new ServerTable;
  return *table;
}

std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The registered module path of `clsid`.
HRESULT ServerPath(REFCLSID clsid, std::string* path) {
  os::RegistryKey key;
  os::RegistryValue value;
  if (os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, "CLSID\\" + com::GuidText(clsid) + "\\InprocServer32", &key) != os::kErrorSuccess ||
      key.QueryValue("", &value) != os::kErrorSuccess) {
    return REGDB_E_CLASSNOTREG;
  }
  if (value.type == os::RegistryValueType::kString) {
    *path = value.text;
  } else if (value.type == os::RegistryValueType::kExpandString) {
    *path = os::ExpandEnvironmentReferences(value.text);
  } else {
    return REGDB_E_CLASSNOTREG;
  }
  return path->empty() ? REGDB_E_CLASSNOTREG : S_OK;
}

// The loaded server at `path`, loading it on first use; called with the table's mutex held.
HRESULT Load(ServerTable& table, const std::string& path, LoadedServer** server) {
  const std::string canonical = Canonical(path);
  for (const auto& loaded : table.servers) {
    if (loaded->path == canonical) {
      *server = loaded.get();
      return S_OK;
    }
  }
  auto loaded = std::make_unique<LoadedServer>();
  loaded->path = canonical;
  if (loaded->library.Open(canonical) != os::kErrorSuccess) {
    return com::ReportError(CO_E_DLLNOTFOUND, "cannot load the server module '" + canonical + "': " + loaded->library.error_text());
  }
  loaded->get_class_object = loaded->library.FunctionNamed<DllGetClassObjectFunction>("DllGetClassObject");
  loaded->can_unload_now = loaded->library.FunctionNamed<DllCanUnloadNowFunction>("DllCanUnloadNow");
  if (!loaded->get_class_object) {
    return com::ReportError(CO_E_ERRORINDLL, "the server module '" + canonical + "' has no DllGetClassObject");
  }
  *server = loaded.get();
  table.servers.push_back(std::move(loaded));
  return S_OK;
}

}  // namespace

namespace com {
bool IsThreadInitialized() { return t_state.count > 0; }

std::thread::id ApartmentOfNewObjects() {
  return t_state.count > 0 && t_state.model == COINIT_APARTMENTTHREADED ? std::this_thread::get_id() : std::thread::id();
}
}  // namespace com

HRESULT CoInitializeEx(void*, DWORD model) {
  const DWORD wanted = (model & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  if (t_state.count > 0) {
    if (t_state.model != wanted) return RPC_E_CHANGED_MODE;
    ++t_state.count;
    return S_FALSE;
  }
  t_state.model = wanted;
  t_state.count = 1;
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_state.count == 0) return;
  if (--t_state.count == 0) SetErrorInfo(0, nullptr);
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!com::IsThreadInitialized()) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string path;
  HRESULT hr = ServerPath(clsid, &path);
  if (FAILED(hr)) return hr;
  ServerTable& table = Servers();
  std::lock_guard<std::recursive_mutex> lock(table.mutex);
  LoadedServer* server = nullptr;
  if (FAILED(hr = Load(table, path, &server))) return hr;
  return server->get_class_object(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  com::Ptr<IClassFactory> factory;
  const HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.OutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(outer, iid, object);
}

void CoFreeUnusedLibraries() {
  ServerTable& table = Servers();
  std::lock_guard<std::recursive_mutex> lock(table.mutex);
  for (auto it = table.servers.begin(); it != table.servers.end();) {
    LoadedServer& server = **it;
    if (server.can_unload_now && server.can_unload_now() == S_OK) {
      server.library.Close();
      it = table.servers.erase(it);
    } else {
      ++it;
    }
  }
}
