#pragma once

// The provider of the hardware-ID management services: served from the model, and the creation
// and deletion of an initiator's hardware ID in the model (nothing is sent to the storage
// server, so a hardware ID no server rule names is gone after the next refresh pass). Stateless;
// any thread (each method holds the refresh lock for writing for its whole run). Both methods
// always answer the OK status; the outcome is the return value.

#include "cim_provider/classes/providers/logged_unsupported.h"
#include "cim_provider/classes/providers/map_provider.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageHardwareIDManagementService.h"

namespace cimple {

struct LUMIVANE_StorageHardwareIDManagementService_Provider
    : Map_Provider<LUMIVANE_StorageHardwareIDManagementService, &Resource::m_StorageHardwareIDManagementServiceMap>,
      Logged_Service_Methods<LUMIVANE_StorageHardwareIDManagementService> {
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageHardwareIDManagementService, CreateGatewayPathID)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageHardwareIDManagementService, CreateHardwareIDCollection)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageHardwareIDManagementService, AddHardwareIDsToCollection)

  // The hardware ID of the initiator `StorageID` of the service's system, made unless one has
  // that StorageID already, tied to the client setting `Setting`: 0 with a copy in `HardwareID`;
  // 5 without a setting of the provider's class in the model; 4 when the model cannot take it.
  // The hardware ID is always of type 5 (iSCSI name); `ElementName`, `IDType` and
  // `OtherIDType` are only traced.
  int32_t CreateStorageHardwareID(const LUMIVANE_StorageHardwareIDManagementService* self,
                                  const Property<String>& ElementName, const Property<String>& StorageID,
                                  const Property<uint16_t>& IDType, const Property<String>& OtherIDType,
                                  const CIM_StorageClientSettingData* Setting, CIM_StorageHardwareID*& HardwareID,
                                  Property<uint32_t>& return_value);
  // Removes the hardware ID with the InstanceID of `HardwareID`: 0, also when the model has none;
  // 5 without a reference; 4 while a privilege still uses it.
  int32_t DeleteStorageHardwareID(const LUMIVANE_StorageHardwareIDManagementService* self,
                                  const CIM_StorageHardwareID* HardwareID, Property<uint32_t>& return_value);
};

}  // namespace cimple
