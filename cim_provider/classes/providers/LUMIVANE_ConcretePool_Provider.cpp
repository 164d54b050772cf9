/*
 * Answers which volume sizes a concrete pool can offer. The list query only redirects the client
 * to the range query, which finds the pool in the shared model and asks for its remaining space.
 * Both run under the model's refresh lock, held by a guard until return.
 */
#include "cim_provider/classes/providers/LUMIVANE_ConcretePool_Provider.h"

#include <string>

#include "cim_provider/classes/method_return_value.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

constexpr uint32_t kUseSizeRange = 2;
// Volumes are made in whole MiB.
constexpr uint64_t kVolumeSizeStep = 1048576;

const Meta_Class* PoolClass() { return &LUMIVANE_ConcretePool::static_meta_class; }

}  // namespace

int32_t LUMIVANE_ConcretePool_Provider::GetSupportedSizes(const LUMIVANE_ConcretePool* /*self*/,
                                                          const Property<uint16_t>& /*ElementType*/,
                                                          const CIM_StorageSetting* /*Goal*/,
                                                          Property<Array<uint64_t>>& /*Sizes*/,
                                                          Property<uint32_t>& return_value) {
  ProviderTraceEnter(PoolClass(), __LINE__, "GetSupportedSizes");
  // Nothing in the model is read here, yet the call still waits while GetSupportedSizeRange holds
  // the lock for writing.
  RefreshLockReadGuard guard(&GlobalResource().m_RefreshLock);
  LogLine(3, kFacilityProvider,
          "LUMIVANE_ConcretePool_Provider::GetSupportedSizes() -- return: Use GetSupportedSizeRange instead\n");
  return_value.set(kUseSizeRange);
  return STATUS_OK;
}

int32_t LUMIVANE_ConcretePool_Provider::GetSupportedSizeRange(
    const LUMIVANE_ConcretePool* self, const Property<uint16_t>& /*ElementType*/, const CIM_StorageSetting* /*Goal*/,
    Property<uint64_t>& MinimumVolumeSize, Property<uint64_t>& MaximumVolumeSize,
    Property<uint64_t>& VolumeSizeDivisor, Property<uint32_t>& return_value) {
  ProviderTraceEnter(PoolClass(), __LINE__, "GetSupportedSizeRange");
  Resource& resource = GlobalResource();
  // Taken before the lookup and kept to the end, because `pool` is a borrowed pointer that is read
  // again for the space query.
  RefreshLockWriteGuard guard(&resource.m_RefreshLock);
  // The null and class checks must come before the lookup, which takes `self` as its key.
  const LUMIVANE_ConcretePool* pool =
      self == nullptr || !is_subclass(PoolClass(), self->meta_class) ? nullptr : resource.m_ConcretePoolMap.lookup(self);
  if (pool == nullptr) {
    return_value.set(kReturnFailed);
    return STATUS_OK;
  }
  MinimumVolumeSize.set(kVolumeSizeStep);
  VolumeSizeDivisor.set(kVolumeSizeStep);
  // The pool's own description, found by its name: a count of the pools before it points past it
  // once an earlier description was skipped for having no name.
  uint64_t space = 0;
  if (!resource.GetConcretePoolRemainingManagedSpaceByName(pool->ResourceSubType.value.str(), &space)) {
    return_value.set(kReturnFailed);
    return STATUS_OK;
  }
  // The space is passed on unrounded: 10000000 gives a maximum of 10000000, though the largest
  // multiple of the divisor within it is 9437184.
  MaximumVolumeSize.set(space);
  return_value.set(0);
  return STATUS_OK;
}

}  // namespace cimple
