#include "platform/vss/coordinator/provider_store.h"

#include "platform/os/registry.h"

namespace vss {

namespace {

// Value names of a provider's key; the default value is its name, the subkey "CLSID" its class.
constexpr const char* kTypeValue = "Type";
constexpr const char* kVersionValue = "Version";
constexpr const char* kVersionIdValue = "VersionId";
constexpr const char* kClassKey = "CLSID";

HRESULT FromRegistryError(os::ErrorCode error) { return HRESULT_FROM_WIN32(error); }

bool ClassIsRegistered(const CLSID& class_id) {
  os::RegistryKey server;
  if (os::RegistryKey::Open(os::RegistryRoot::kClassesRoot,
                            "CLSID\\" + com::GuidText(class_id) + "\\InprocServer32",
                            &server) != os::kErrorSuccess) {
    return false;
  }
  std::string path;
  return server.QueryString("", &path) == os::kErrorSuccess && !path.empty();
}

bool ValidRecord(const ProviderRecord& record) {
  return !(record.id == GUID_NULL) && !(record.version_id == GUID_NULL) &&
         !(record.class_id == CLSID_NULL) && !record.name.empty() && !record.version.empty() &&
         record.type >= VSS_PROV_SYSTEM && record.type <= VSS_PROV_FILESHARE &&
         ClassIsRegistered(record.class_id);
}

std::optional<GUID> ReadGuid(const os::RegistryKey& key, const char* name) {
  std::string text;
  if (key.QueryString(name, &text) != os::kErrorSuccess) return std::nullopt;
  return com::ParseGuid(text);
}

std::optional<ProviderRecord> ReadRecord(const os::RegistryKey& providers, const std::string& name) {
  ProviderRecord record;
  os::RegistryKey key, class_key;
  os::RegistryValue type;
  const std::optional<GUID> id = com::ParseGuid(name);
  if (!id || providers.OpenSubKey(name, &key) != os::kErrorSuccess ||
      key.QueryString("", &record.name) != os::kErrorSuccess ||
      key.QueryString(kVersionValue, &record.version) != os::kErrorSuccess ||
      key.QueryValue(kTypeValue, &type) != os::kErrorSuccess ||
      type.type != os::RegistryValueType::kDword ||
      key.OpenSubKey(kClassKey, &class_key) != os::kErrorSuccess) {
    return std::nullopt;
  }
  const std::optional<GUID> version_id = ReadGuid(key, kVersionIdValue);
  const std::optional<GUID> class_id = ReadGuid(class_key, "");
  if (!version_id || !class_id) return std::nullopt;
  record.id = *id;
  record.version_id = *version_id;
  record.class_id = *class_id;
  record.type = static_cast<VSS_PROVIDER_TYPE>(type.number);
  return record;
}

}  // namespace

HRESULT KeepProvider(const ProviderRecord& record) {
  if (!ValidRecord(record)) return E_INVALIDARG;
  os::RegistryKey providers, key, class_key;
  os::ErrorCode error = os::RegistryKey::Create(os::RegistryRoot::kLocalMachine, kProvidersKey, &providers);
  if (error != os::kErrorSuccess) return FromRegistryError(error);
  bool created = false;
  error = providers.CreateSubKey(com::GuidText(record.id), &key, &created);
  if (error != os::kErrorSuccess) return FromRegistryError(error);
  if (!created) return VSS_E_PROVIDER_ALREADY_REGISTERED;
  // The class comes last: a reader takes an entry without it for one still being written.
  if ((error = key.SetValue(kTypeValue, os::RegistryValue::Dword(static_cast<std::uint32_t>(record.type)))) ||
      (error = key.SetValue(kVersionValue, os::RegistryValue::String(record.version))) ||
      (error = key.SetValue(kVersionIdValue, os::RegistryValue::String(com::GuidText(record.version_id)))) ||
      (error = key.SetValue("", os::RegistryValue::String(record.name))) ||
      (error = key.CreateSubKey(kClassKey, &class_key)) ||
      (error = class_key.SetValue("", os::RegistryValue::String(com::GuidText(record.class_id))))) {
    providers.DeleteTree(com::GuidText(record.id));
    return FromRegistryError(error);
  }
  return S_OK;
}

HRESULT ForgetProvider(const VSS_ID& id) {
  os::RegistryKey providers, key;
  if (os::RegistryKey::Open(os::RegistryRoot::kLocalMachine, kProvidersKey, &providers) != os::kErrorSuccess ||
      providers.OpenSubKey(com::GuidText(id), &key) != os::kErrorSuccess) {
    return VSS_E_PROVIDER_NOT_REGISTERED;
  }
  const os::ErrorCode error = providers.DeleteTree(com::GuidText(id));
  if (error == os::kErrorFileNotFound) return VSS_E_PROVIDER_NOT_REGISTERED;
  return error == os::kErrorSuccess ? S_OK : FromRegistryError(error);
}

HRESULT ListProviders(std::vector<ProviderRecord>* records) {
  if (!records) return E_POINTER;
  records->clear();
  os::RegistryKey providers;
  os::ErrorCode error = os::RegistryKey::Open(os::RegistryRoot::kLocalMachine, kProvidersKey, &providers);
  if (error == os::kErrorFileNotFound) return S_OK;
  if (error != os::kErrorSuccess) return FromRegistryError(error);
  std::vector<std::string> names;
  error = providers.SubKeyNames(&names);
  if (error == os::kErrorKeyDeleted) return S_OK;
  if (error != os::kErrorSuccess) return FromRegistryError(error);
  for (const std::string& name : names) {
    if (std::optional<ProviderRecord> record = ReadRecord(providers, name)) records->push_back(std::move(*record));
  }
  return S_OK;
}

}  // namespace vss
