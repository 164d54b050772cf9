#pragma once

// The provider of the controller configuration services: served from the model, and the masking
// and mapping methods. ExposePaths maps one volume at LUN 0 through its own SPC (a new target for
// a volume that none exposes) and authorises initiators on it with an "SMI-S_" allow rule on the
// server and a hardware ID and privilege in the model; HidePaths withdraws initiators and a
// volume again and deletes an SPC left without volumes; DeleteProtocolController deletes an SPC
// with all it grants (a mirrored device's target is hidden instead). An ordinary target is put
// into multiple-connection mode while more than one initiator is authorised on it, else into
// single-connection mode. Return values: 0 success, 4 failed, 5 invalid parameter; the status is
// always OK. Stateless; any thread (each method holds the refresh lock for writing).

#include "cim_provider/classes/providers/logged_unsupported.h"
#include "cim_provider/classes/providers/map_provider.h"
#include "cim_provider/classes/schema/LUMIVANE_ControllerConfigurationService.h"

namespace cimple {

struct LUMIVANE_ControllerConfigurationService_Provider
    : Map_Provider<LUMIVANE_ControllerConfigurationService, &Resource::m_ControllerConfigurationServiceMap>,
      Logged_Service_Methods<LUMIVANE_ControllerConfigurationService> {
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_ControllerConfigurationService, CreateProtocolControllerWithPorts)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_ControllerConfigurationService, AttachDevice)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_ControllerConfigurationService, DetachDevice)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_ControllerConfigurationService, ExposeDefaultLUs)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_ControllerConfigurationService, HideDefaultLUs)

  // `ProtocolControllers` comes back holding the SPC used.
  int32_t ExposePaths(const LUMIVANE_ControllerConfigurationService* self, CIM_ConcreteJob*& Job,
                      const Property<Array<String>>& LUNames, const Property<Array<String>>& InitiatorPortIDs,
                      const Property<Array<String>>& TargetPortIDs, const Property<Array<String>>& DeviceNumbers,
                      const Property<Array<uint16_t>>& DeviceAccesses, Property<Array<Instance*>>& ProtocolControllers,
                      Property<uint32_t>& return_value);
  // `ProtocolControllers` comes back empty when the SPC was deleted or the call failed.
  int32_t HidePaths(const LUMIVANE_ControllerConfigurationService* self, CIM_ConcreteJob*& Job,
                    const Property<Array<String>>& LUNames, const Property<Array<String>>& InitiatorPortIDs,
                    const Property<Array<String>>& TargetPortIDs, Property<Array<Instance*>>& ProtocolControllers,
                    Property<uint32_t>& return_value);
  // Every step runs; the first failure decides the return value. An SPC the model lacks is
  // deleted already (0).
  int32_t DeleteProtocolController(const LUMIVANE_ControllerConfigurationService* self,
                                   const CIM_ProtocolController* ProtocolController,
                                   const Property<bool>& DeleteChildrenProtocolControllers,
                                   const Property<bool>& DeleteUnits, Property<uint32_t>& return_value);
};

}  // namespace cimple
