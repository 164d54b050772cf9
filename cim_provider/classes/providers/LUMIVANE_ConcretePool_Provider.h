#pragma once

// The provider of the concrete pools: served from the model, and the two size queries of a
// pool. Stateless; any thread. The queries never fail as operations: their outcome is the
// return value.

#include "cim_provider/classes/providers/logged_unsupported.h"
#include "cim_provider/classes/providers/map_provider.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePool.h"

namespace cimple {

struct LUMIVANE_ConcretePool_Provider : Map_Provider<LUMIVANE_ConcretePool, &Resource::m_ConcretePoolMap> {
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_ConcretePool, GetAvailableExtents)

  // Return value 2 ("use the size range"); `Sizes` stays unset.
  int32_t GetSupportedSizes(const LUMIVANE_ConcretePool* self, const Property<uint16_t>& ElementType,
                            const CIM_StorageSetting* Goal, Property<Array<uint64_t>>& Sizes,
                            Property<uint32_t>& return_value);
  // Volumes of whole MiB up to the free space of the pool's folder: 0 with 1048576 as minimum
  // and divisor and the free space (0 when the pool has no folder) as maximum; 4 with no output
  // for a pool the model lacks, and with minimum and divisor only when the server cannot tell the
  // free space. Holds the refresh lock for writing while it asks the server.
  int32_t GetSupportedSizeRange(const LUMIVANE_ConcretePool* self, const Property<uint16_t>& ElementType,
                                const CIM_StorageSetting* Goal, Property<uint64_t>& MinimumVolumeSize,
                                Property<uint64_t>& MaximumVolumeSize, Property<uint64_t>& VolumeSizeDivisor,
                                Property<uint32_t>& return_value);
};

}  // namespace cimple
