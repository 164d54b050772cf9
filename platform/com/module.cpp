/*
 * Serves one module's classes, type information and registration from its ModuleDescription. Class
 * objects and type infos are made on first request, cached under a mutex each and released by the
 * destructor; callers get references of their own. Registration and unregistration run the
 * description's scripts inside one registry batch, with the description's optional hooks called
 * outside it.
 */
#include "platform/com/module.h"

#include "platform/com/dispatch_table.h"
#include "platform/com/error_info.h"
#include "platform/com/type_library.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/registry.h"

namespace com {

namespace {

// `result`, or the failure to write the batch's changes when the work itself succeeded.
HRESULT WithBatchWritten(os::RegistryBatch& batch, HRESULT result) {
  const os::ErrorCode error = batch.Commit();
  if (FAILED(result) || error == os::kErrorSuccess) return result;
  return ReportError(HRESULT_FROM_WIN32(error),
                     "the registration could not be written to the registry: " + os::ErrorText(error));
}

}  // namespace

// class_objects_ is sized from the member description_, as the parameter has been moved from;
// description_ must therefore be declared before it in the class. Slot i belongs to classes[i].
Module::Module(ModuleDescription description, const void* address)
    : description_(std::move(description)),
      path_(os::ModulePathOf(address)),
      class_objects_(description_.classes.size(), nullptr) {}

Module::~Module() {
  for (IClassFactory*& factory : class_objects_) {
    if (factory) factory->Release();
    factory = nullptr;
  }
  for (auto& [table, info] : type_info_) info->Release();
}

HRESULT Module::TypeInfoOf(const DispatchTable& table, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  // Held across the load, so two threads cannot load the same table twice. The mutex is not
  // recursive: loading must not come back here on the same thread.
  std::lock_guard<std::mutex> lock(type_info_mutex_);
  // The key is the table's address, not its content, so a table must stay at its address for as
  // long as the module lives.
  auto found = type_info_.find(&table);
  if (found == type_info_.end()) {
    ITypeInfo* loaded = nullptr;
    const HRESULT hr = LoadDispatchTypeInfo(table, &loaded);
    if (FAILED(hr)) return hr;
    try {
      found = type_info_.emplace(&table, loaded).first;
    } catch (const std::bad_alloc&) {
      // The map did not take over the reference, so it is given back here.
      loaded->Release();
      return E_OUTOFMEMORY;
    }
  }
  *info = found->second;
  (*info)->AddRef();
  return S_OK;
}

HRESULT Module::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (std::size_t i = 0; i < description_.classes.size(); ++i) {
    const ClassEntry& entry = description_.classes[i];
    // The first entry with a matching class identifier decides; a later duplicate is never
    // reached.
    if (!(entry.clsid == clsid)) continue;
    if (!entry.make_class_object) return CLASS_E_CLASSNOTAVAILABLE;
    std::lock_guard<std::mutex> lock(mutex_);
    // A failed creation returns before anything is served, and while the slot is still null the
    // next request tries again.
    if (!class_objects_[i]) {
      const HRESULT hr = entry.make_class_object(&class_objects_[i]);
      if (FAILED(hr)) return hr;
    }
    return class_objects_[i]->QueryInterface(iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

Replacements Module::ScriptReplacements() const {
  return {{"MODULE", path_}, {"APPID", GuidText(description_.app_id)}};
}

HRESULT Module::RegisterServer() {
  HRESULT keys;
  {
    // The whole registration is one write of the hive, not one per key and value.
    os::RegistryBatch batch(os::RegistryRoot::kClassesRoot);
    keys = RegisterKeys();
    keys = WithBatchWritten(batch, keys);
  }
  // Called after the batch has been committed and closed, with the outcome, failures included; the
  // hook's return value replaces that outcome.
  return description_.after_registration ? description_.after_registration(keys) : keys;
}

// Stops at the first failure. The application's script comes first, then the classes, then the
// type library, which is optional: no callback means success, but a callback that finds no library
// is an error.
HRESULT Module::RegisterKeys() {
  const Replacements replacements = ScriptReplacements();
  HRESULT hr = RegisterScript(description_.app_registration, replacements);
  if (FAILED(hr)) return hr;
  for (const ClassEntry& entry : description_.classes) {
    if (FAILED(hr = RegisterScript(entry.registration, replacements))) return hr;
  }
  if (!description_.type_library) return S_OK;
  const std::optional<std::string_view> library = description_.type_library();
  if (!library) return ReportError(TYPE_E_CANTLOADLIBRARY, "the module '" + path_ + "' carries no TYPELIB 1 resource");
  return RegisterTypeLibrary(*library, path_);
}

HRESULT Module::UnregisterServer() {
  if (description_.before_unregistration) description_.before_unregistration();
  os::RegistryBatch batch(os::RegistryRoot::kClassesRoot);
  // The argument is evaluated before the call, so the keys are removed first and the commit
  // follows.
  return WithBatchWritten(batch, UnregisterKeys());
}

HRESULT Module::UnregisterKeys() {
  const Replacements replacements = ScriptReplacements();
  HRESULT hr = S_OK;
  for (const ClassEntry& entry : description_.classes) {
    if (FAILED(hr = UnregisterScript(entry.registration, replacements))) return hr;
  }
  if (description_.type_library) {
    const std::optional<std::string_view> library = description_.type_library();
    if (!library) return ReportError(TYPE_E_CANTLOADLIBRARY, "the module '" + path_ + "' carries no TYPELIB 1 resource");
    if (FAILED(hr = UnregisterTypeLibrary(*library))) return hr;
  }
  // The application's script, run first when registering, is undone last, and only if all the
  // steps before it succeeded.
  return UnregisterScript(description_.app_registration, replacements);
}

}  // namespace com
