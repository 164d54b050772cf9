#pragma once

// The provider of a pool's storage capabilities: served from the model, and CreateSetting,
// which hands out a copy of the capabilities' default setting (no new setting enters the
// model); the goal and stripe queries are not supported. Stateless; any thread. CreateSetting never fails as an operation: return value 0 with
// the copy in `NewSetting`; 1 for any `SettingType` but 2 (Default); 4 when the capabilities
// have no default setting.

#include "cim_provider/classes/method_return_value.h"
#include "cim_provider/classes/providers/logged_unsupported.h"
#include "cim_provider/classes/providers/map_provider.h"
#include "cim_provider/classes/schema/CIM_StorageSetting.h"

namespace cimple {

// `DefaultSetting` is the resource's lookup of the default setting of a T.
template <class T, auto Map, auto DefaultSetting>
struct Capabilities_Provider : Map_Provider<T, Map>, Logged_Stripe_Methods<T> {
  int32_t CreateSetting(const T* self, const Property<uint16_t>& SettingType, CIM_StorageSetting*& NewSetting,
                        Property<uint32_t>& return_value) {
    ProviderTraceEnter(&T::static_meta_class, __LINE__, "CreateSetting");
    Resource& resource = GlobalResource();
    RefreshLockReadGuard guard(&resource.m_RefreshLock);
    constexpr uint16_t kDefaultSetting = 2;
    if (SettingType.null || SettingType.value != kDefaultSetting) {
      return_value.set(kReturnNotSupported);
      return STATUS_OK;
    }
    auto setting = (resource.*DefaultSetting)(self);
    if (!setting) {
      return_value.set(kReturnFailed);
      return STATUS_OK;
    }
    NewSetting = CloneAs<CIM_StorageSetting>(setting.get());
    return_value.set(0);
    return STATUS_OK;
  }
};

}  // namespace cimple
