#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/registration.h"
#include "platform/com/unknown.h"
#include "platform/os/resources.h"

struct ITypeInfo;

// The module object of a COM server (a shared library, or a program that implements objects):
// its lock count, its table of classes with their cached class objects, and its registration.
namespace com {

struct DispatchTable;

// One class of a module.
struct ClassEntry {
  CLSID clsid;
  // Makes the class object; null when the class is registered but clients cannot create it
  // (DllGetClassObject then gives CLASS_E_CLASSNOTAVAILABLE).
  HRESULT (*make_class_object)(IClassFactory** factory) = nullptr;
  // The keys that registration writes and unregistration removes.
  RegistryScript registration;
};

struct ModuleDescription {
  std::vector<ClassEntry> classes;  // in registration order
  GUID app_id = GUID_NULL;          // the text of %APPID%
  RegistryScript app_registration;  // applied before the classes, removed after them
  // The module's type library description (its TYPELIB 1 resource), or null when it has none:
  // use OwnTypeLibrary.
  std::optional<std::string_view> (*type_library)() = nullptr;
  // A server's registration beyond its keys (with a service that keeps servers of its kind):
  // RegisterServer hands it the keys' result and returns what it returns; UnregisterServer runs
  // the second before it removes the keys. Null: none.
  HRESULT (*after_registration)(HRESULT keys_result) = nullptr;
  void (*before_unregistration)() = nullptr;
};

// Thread-safe: the lock count changes atomically and class objects are created under the
// module's mutex. Lives from the module's load to its unload; its end releases the cached class
// objects (and so a singleton's instance).
class Module {
 public:
  // `address` is any address inside the module's own code; its file gives %MODULE%.
  Module(ModuleDescription description, const void* address);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Held by every live object and every LockServer(TRUE).
  void Lock() { lock_count_.fetch_add(1, std::memory_order_relaxed); }
  void Unlock() { lock_count_.fetch_sub(1, std::memory_order_acq_rel); }
  LONG LockCount() const { return lock_count_.load(std::memory_order_acquire); }

  // DllGetClassObject: the class object of `clsid` (created on first request and cached)
  // queried for `iid`. E_POINTER for a null `object`, CLASS_E_CLASSNOTAVAILABLE for a class
  // that is not in the table or cannot be created.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
  // DllCanUnloadNow: S_OK when the lock count is 0, else S_FALSE.
  HRESULT CanUnloadNow() const { return LockCount() == 0 ? S_OK : S_FALSE; }
  // DllRegisterServer: the application script, each class's script in order, then the type
  // library; stops at the first failure and returns it (what was registered before stays).
  // Then the description's after_registration, when it has one, decides the result.
  HRESULT RegisterServer();
  // DllUnregisterServer: the description's before_unregistration, each class's script in order
  // (stopping at the first failure), the type library, then the application script.
  HRESULT UnregisterServer();

  // The type information of a dual interface that the module implements (DispatchImpl): loaded
  // through the library's registration on first use and kept for the module's life. A failed
  // lookup is not kept, so a library registered later is found then.
  HRESULT TypeInfoOf(const DispatchTable& table, ITypeInfo** info);

  // The module's file.
  const std::string& path() const { return path_; }
  // The values of %MODULE% and %APPID%.
  Replacements ScriptReplacements() const;

 private:
  HRESULT RegisterKeys();
  HRESULT UnregisterKeys();

  ModuleDescription description_;
  std::string path_;
  std::atomic<LONG> lock_count_{0};
  std::mutex mutex_;
  std::vector<IClassFactory*> class_objects_;  // parallel to description_.classes
  std::mutex type_info_mutex_;
  std::map<const DispatchTable*, ITypeInfo*> type_info_;
};

// The module of the binary that the calling code belongs to. A program or shared library that
// implements COM objects defines it once, with LUMIVANE_COM_SERVER (a server with the four
// exports) or LUMIVANE_COM_HOST (objects without exports). Hidden, so that every binary finds
// its own.
__attribute__((visibility("hidden"))) Module& ThisModule();

// The TYPELIB 1 resource of the calling binary.
__attribute__((visibility("hidden"))) inline std::optional<std::string_view> OwnTypeLibrary() {
  return os::FindOwnResource("TYPELIB", 1u);
}

}  // namespace com

// Defines ThisModule() from a function that returns the ModuleDescription, and the server's
// exports DllCanUnloadNow, DllGetClassObject, DllRegisterServer and DllUnregisterServer. Use
// once, at namespace scope, in one source file of the server.
#define LUMIVANE_COM_SERVER(describe)                                                           \
  LUMIVANE_COM_HOST(describe)                                                                   \
  extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                 \
    return com::ThisModule().CanUnloadNow();                                                    \
  }                                                                                             \
  extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(                  \
      REFCLSID clsid, REFIID iid, void** object) {                                              \
    return com::ThisModule().GetClassObject(clsid, iid, object);                                \
  }                                                                                             \
  extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {               \
    return com::ThisModule().RegisterServer();                                                  \
  }                                                                                             \
  extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {             \
    return com::ThisModule().UnregisterServer();                                                \
  }

#define LUMIVANE_COM_HOST(describe)                                                             \
  com::Module& com::ThisModule() {                                                              \
    static com::Module module(describe(), reinterpret_cast<const void*>(&com::ThisModule));     \
    return module;                                                                              \
  }

// The signatures of the four exports, for those who load a server.
using DllCanUnloadNowFunction = HRESULT (*)();
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllRegisterServerFunction = HRESULT (*)();
