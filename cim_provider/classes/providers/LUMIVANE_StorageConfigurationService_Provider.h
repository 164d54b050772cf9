#pragma once

// The provider of the storage configuration services: served from the model, the creation of a
// volume in a concrete pool, which makes the device, its target and its LUN mapping on the
// storage server and adds the volume, its SPC and its unit to the model, and the deletion of a
// volume. Stateless; any thread (each method holds the refresh lock for writing for its whole
// run).

#include "cim_provider/classes/providers/logged_unsupported.h"
#include "cim_provider/classes/providers/map_provider.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageConfigurationService.h"

namespace cimple {

struct LUMIVANE_StorageConfigurationService_Provider
    : Map_Provider<LUMIVANE_StorageConfigurationService, &Resource::m_StorageConfigurationServiceMap>,
      Logged_Service_Methods<LUMIVANE_StorageConfigurationService> {
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, CreateOrModifyStoragePool)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, DeleteStoragePool)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, CreateReplica)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, ModifySynchronization)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, AttachReplica)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, AttachOrModifyReplica)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, CreateOrModifyReplicationPipe)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, CreateReplicationBuffer)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, CreateOrModifyElementFromElements)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, ScsiScan)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, RequestUsageChange)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, GetElementsBasedOnUsage)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, AssignStorageResourceAffinity)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageConfigurationService, CreateReplicationLog)

  // A new volume named `ElementName` (lower-cased, hyphens for underscores on the server; a
  // name of more than 64 characters is refused, never cut) of `Size` bytes, rounded down to whole MiB, in `InPool`. Return
  // values: 0 with the volume in `TheElement` and its size in `Size`; 5 for a bad name, type, pool or missing value, or
  // a name the pool holds already; 4097 for a size below 1 MiB or above the pool's remaining
  // space; 1 for a modification (`TheElement` given), a pool whose type names no device type and
  // a mirrored pool; 4 when the server or the model failed (`TheElement` still names a volume
  // that was made). Always the OK status.
  int32_t CreateOrModifyElementFromStoragePool(const LUMIVANE_StorageConfigurationService* self,
                                               const Property<String>& ElementName,
                                               const Property<uint16_t>& ElementType, CIM_ConcreteJob*& Job,
                                               const CIM_ManagedElement* Goal, Property<uint64_t>& Size,
                                               const CIM_StoragePool* InPool, CIM_LogicalElement*& TheElement,
                                               Property<uint32_t>& return_value);

  // Deletes the volume `TheElement` (of the provider's class, or the keys of a standard storage
  // volume): its mapping, its SPC and target when it was their last LUN, the server device with
  // its data (a mirrored one with its primary target and partners), then the volume in the
  // model. Return values: 0; 5 with the failed status for another class or another system's
  // volume; 4 with the failed status for a volume the model lacks; 4 (or 5) when the server
  // kept the device, which then stays in the model too. `Job` is never set.
  int32_t ReturnToStoragePool(const LUMIVANE_StorageConfigurationService* self, CIM_ConcreteJob*& Job,
                              const CIM_LogicalElement* TheElement, Property<uint32_t>& return_value);
};

}  // namespace cimple
