// The identifiers of the shadow-copy provider that are not in its type library (Snapwright.tld
// holds the class, interface and library ones), with its registration with the coordinator.
// Fixed for good: registrations and the coordinator's provider table carry them.
#pragma once

#include "platform/com/guid.h"
#include "platform/vss/types.h"

namespace snapwright {

inline constexpr GUID kAppId = com::MakeGuid("3F6A2C1E-8B4D-4E7A-9C21-6D5B0A7E4F14");
inline constexpr VSS_ID kProviderId = com::MakeGuid("3F6A2C1E-8B4D-4E7A-9C21-6D5B0A7E4F15");
inline constexpr VSS_ID kProviderVersionId = com::MakeGuid("3F6A2C1E-8B4D-4E7A-9C21-6D5B0A7E4F16");
inline constexpr char16_t kProviderName[] = u"Lumivane VSS Software Provider";
inline constexpr char16_t kProviderVersion[] = u"2.0";

}  // namespace snapwright
