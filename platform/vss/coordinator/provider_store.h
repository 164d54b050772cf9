#pragma once

#include <string>
#include <vector>

#include "platform/vss/types.h"

// The coordinator's providers in the registry store, one key per provider under
// HKLM\SYSTEM\CurrentControlSet\Services\VSS\Providers. Every call reads or changes the store as
// it is at that moment, so registrations of other processes are seen at once. Safe from any
// thread and process.
namespace vss {

struct ProviderRecord {
  VSS_ID id = GUID_NULL;
  CLSID class_id = CLSID_NULL;
  std::string name;
  VSS_PROVIDER_TYPE type = VSS_PROV_UNKNOWN;
  std::string version;
  VSS_ID version_id = GUID_NULL;
};

// The key under HKLM that holds one key per provider.
inline constexpr const char* kProvidersKey = "SYSTEM\\CurrentControlSet\\Services\\VSS\\Providers";

// Keeps `record`: E_INVALIDARG for a null identifier, version identifier or class, a class
// without an in-process server registration, an empty name or version or a type outside
// system..file share; VSS_E_PROVIDER_ALREADY_REGISTERED when the identifier is kept already
// (checked and taken in one change of the store, so two registrations never both succeed).
HRESULT KeepProvider(const ProviderRecord& record);
// VSS_E_PROVIDER_NOT_REGISTERED when `id` is not kept.
HRESULT ForgetProvider(const VSS_ID& id);
// The kept providers in the order of their identifiers' texts. Entries that cannot be read
// whole (half-written by a registration in progress, or damaged) are left out.
HRESULT ListProviders(std::vector<ProviderRecord>* records);

}  // namespace vss
