#include "platform/com/runtime.h"

#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/apartment_class_object.h"
#include "platform/com/error_info.h"
#include "platform/com/module.h"
#include "platform/com/ptr.h"
#include "platform/com/threading_model.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/registry.h"

namespace {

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

// The registered module path of `clsid` and its threading model.
HRESULT ServerRegistration(REFCLSID clsid, std::string* path, com::ThreadingModel* model) {
  os::RegistryKey key;
  os::RegistryValue value;
  if (os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, "CLSID\\" + com::GuidText(clsid) + "\\InprocServer32", &key) != os::kErrorSuccess ||
      key.QueryValue("", &value) != os::kErrorSuccess) {
    return REGDB_E_CLASSNOTREG;
  }
  std::string model_text;
  *model = key.QueryString("ThreadingModel", &model_text) == os::kErrorSuccess ? com::ThreadingModelNamed(model_text)
                                                                                 : com::ThreadingModel::kSingle;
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

// The apartment that activation makes objects of a class with `model` in, for the calling
// thread (null: the multithreaded apartment).
com::ApartmentRef HomeOfObjects(com::ThreadingModel model) {
  const com::ApartmentRef& caller = com::CurrentApartment();
  switch (model) {
    case com::ThreadingModel::kApartment: return caller ? caller : com::HostApartment();
    case com::ThreadingModel::kFree:
    case com::ThreadingModel::kNeutral: return nullptr;
    case com::ThreadingModel::kBoth: return caller;
    case com::ThreadingModel::kSingle: break;
  }
  return com::MainApartment();
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!com::IsThreadInitialized()) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string path;
  com::ThreadingModel model = com::ThreadingModel::kSingle;
  HRESULT hr = ServerRegistration(clsid, &path, &model);
  if (FAILED(hr)) return hr;
  com::Ptr<IUnknown> class_object;
  {
    ServerTable& table = Servers();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    LoadedServer* server = nullptr;
    if (FAILED(hr = Load(table, path, &server))) return hr;
    if (FAILED(hr = server->get_class_object(clsid, iid, class_object.OutVoid()))) return hr;
  }
  com::ApartmentRef home;
  try {
    home = HomeOfObjects(model);
  } catch (const std::exception&) {
    return E_OUTOFMEMORY;  // the host apartment's thread could not be started
  }
  // A class object that creates in another apartment stands between: only IClassFactory (and
  // IUnknown) can carry its creations there.
  com::Ptr<IClassFactory> factory;
  if (home == com::CurrentApartment() || !(iid == IID_IClassFactory || iid == IID_IUnknown) ||
      FAILED(class_object->QueryInterface(IID_IClassFactory, factory.OutVoid()))) {
    *object = class_object.Detach();
    return S_OK;
  }
  IClassFactory* carrier = nullptr;
  if (FAILED(hr = com::ClassObjectInApartment(std::move(home), factory.get(), &carrier))) return hr;
  *object = carrier;
  return S_OK;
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
  // The unloading runs outside the table's lock: a module's end releases what its class objects
  // keep, and such a release may run in an apartment whose thread is activating meanwhile.
  std::vector<std::unique_ptr<LoadedServer>> unused;
  {
    ServerTable& table = Servers();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    for (auto it = table.servers.begin(); it != table.servers.end();) {
      if ((*it)->can_unload_now && (*it)->can_unload_now() == S_OK) {
        unused.push_back(std::move(*it));
        it = table.servers.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& server : unused) server->library.Close();
}
