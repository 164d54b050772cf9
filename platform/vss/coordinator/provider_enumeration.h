#pragma once

#include <vector>

#include "platform/vss/admin.h"
#include "platform/vss/coordinator/provider_store.h"

namespace vss {

// An enumeration of VSS_OBJECT_PROVIDER records over its own copy of `records`; clones share the
// copy and keep their own position. E_OUTOFMEMORY when it cannot be made.
HRESULT CreateProviderEnumeration(std::vector<ProviderRecord> records, IVssEnumObject** enumeration);

}  // namespace vss
