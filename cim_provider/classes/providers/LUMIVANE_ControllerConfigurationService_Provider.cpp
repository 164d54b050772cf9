#include "cim_provider/classes/providers/LUMIVANE_ControllerConfigurationService_Provider.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "cim_provider/classes/schema/CIM_ProtocolController.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSINode.h"
#include "cim_provider/core/text_functions.h"
#include "platform/cim/framework/provider_adapter.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// The working codes of the path methods: 0 success, 1 failure, 2 invalid parameter.
constexpr int kPathsFailed = 1;
constexpr int kPathsInvalid = 2;
// The highest DeviceAccesses value the schema maps: 0 unknown, 2 read-write, 3 read-only, 4 no
// access.
constexpr uint16_t kHighestDeviceAccess = 4;

uint32_t PathsReturnValue(int code) { return code == 0 ? 0 : code == kPathsInvalid ? 5 : 4; }

const Meta_Class* ServiceClass() { return &LUMIVANE_ControllerConfigurationService::static_meta_class; }

std::vector<std::string> TextsOf(const Property<Array<String>>& array) {
  std::vector<std::string> texts;
  if (array.null) return texts;
  for (const String& text : array.value) texts.push_back(text.str());
  return texts;
}

// A reference as a protocol controller, whose keys it carries; null for none or another class.
const CIM_ProtocolController* ControllerOf(const Instance* reference) {
  if (reference == nullptr || !is_subclass(&CIM_ProtocolController::static_meta_class, reference->meta_class)) {
    return nullptr;
  }
  return static_cast<const CIM_ProtocolController*>(reference);
}

void TraceTexts(const char* heading, const std::vector<std::string>& texts) {
  LogLine(3, kFacilityProvider, heading, static_cast<unsigned>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) LogLine(3, kFacilityProvider, "  [%zu] %s", i, texts[i].c_str());
}

void TraceControllers(const Property<Array<Instance*>>& controllers) {
  const size_t count = controllers.null ? 0 : controllers.value.size();
  LogLine(3, kFacilityProvider, "\nProtocolControllers array (%u elements):", static_cast<unsigned>(count));
  for (size_t i = 0; i < count; ++i) {
    const CIM_ProtocolController* spc = ControllerOf(controllers.value[i]);
    LogLine(3, kFacilityProvider, "  [%zu] %s", i, spc == nullptr ? "NULL" : spc->Name.value.c_str());
  }
}

// An emptied array goes back as no value at all, which clients read as empty.
// The volumes and initiators of a path request, after its four arrays were traced.
struct PathRequest {
  std::vector<std::string> volumes, initiators;
};

PathRequest TracedRequest(const Property<Array<String>>& luNames, const Property<Array<String>>& initiatorPortIDs,
                          const Property<Array<String>>& targetPortIDs,
                          const Property<Array<Instance*>>& controllers) {
  PathRequest request{TextsOf(luNames), TextsOf(initiatorPortIDs)};
  TraceTexts("\nLUNames array (%u elements):", request.volumes);
  TraceTexts("\nInitiatorPortIDs array (%u elements):", request.initiators);
  TraceTexts("\nTargetPortIDs array (%u elements):", TextsOf(targetPortIDs));
  TraceControllers(controllers);
  return request;
}

void EmptyControllers(Property<Array<Instance*>>& controllers) {
  for (Instance* controller : controllers.value) destroy(controller);
  controllers.clear();
}

// An initiator names one iSCSI node as the iSCSI naming rules spell one: at most 223 bytes,
// "iqn." with a year-month date, a dot and a naming authority (and an optional ":" part), every
// character a letter, a digit, "-", "." or ":"; or "eui." with 16 hex digits; or "naa." with 16
// or 32. So no list of names, nothing that cannot stand in a rule: the server's rules read a
// source that is no iSCSI name as an address or a host name (every initiator there gets in) and
// a blank one as no source at all (everyone gets in).
bool IsOneInitiatorName(const std::string& name) {
  constexpr std::size_t kLongestName = 223;
  if (name.size() > kLongestName || name.size() < 5) return false;
  const std::string form = StringToLower(name.substr(0, 4));
  const std::string rest = name.substr(4);
  const auto all = [&](auto allowed) { return std::all_of(rest.begin(), rest.end(), allowed); };
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (form == "eui.") return rest.size() == 16 && all(hex);
  if (form == "naa.") return (rest.size() == 16 || rest.size() == 32) && all(hex);
  if (form != "iqn.") return false;
  const auto named = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == ':';
  };
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  // yyyy-mm.authority
  return all(named) && rest.size() > 8 && std::all_of(rest.begin(), rest.begin() + 4, digit) && rest[4] == '-' &&
         digit(rest[5]) && digit(rest[6]) && rest[7] == '.' && named(rest[8]) && rest[8] != '.' && rest[8] != ':';
}

bool InitiatorsAreNames(const std::vector<std::string>& initiators) {
  for (const std::string& initiator : initiators) {
    if (!IsOneInitiatorName(initiator)) {
      LogLine(0, kFacilityResource, "Parameter InitiatorPortIDs holds '%.64s%s', which is not one iSCSI name.",
              initiator.c_str(), initiator.size() > 64 ? "..." : "");
      return false;
    }
  }
  return true;
}

// A copy of the model's SPC that `reference` names, or null with the line of `role`.
Single_Instance<LUMIVANE_iSCSINode> ModelSPC(Resource& resource, const CIM_ProtocolController* reference,
                                             const char* role) {
  const LUMIVANE_iSCSINode* found =
      FirstWhere(resource.m_iSCSINodeMap, [&](const LUMIVANE_iSCSINode& node) {
        return names_same_object(&node, reference);
      });
  if (found == nullptr) {
    LogLine(0, kFacilityResource, "iSCSINode NOT found ( %s->DeviceID = '%s', %s->SystemName = '%s' ).", role,
            reference->DeviceID.value.c_str(), role, reference->SystemName.value.c_str());
    return nullptr;
  }
  return Single_Instance<LUMIVANE_iSCSINode>(clone(found));
}

// Multiple connections while more than one initiator is authorised on `spc`, else single.
int SetConnectionMode(Resource& resource, const LUMIVANE_iSCSINode& spc) {
  const std::string name = spc.Name.value.str();
  const std::string system = spc.SystemName.value.str();
  if (resource.GetCountOfAuthorizedTargetForNode(&spc) > 1) {
    if (resource.SetTargetMuliConnectionMode(&spc) == 0) return 0;
    LogLine(0, kFacilityResource, "Failed to enable Multiconnetion mode at Target = '%s' at Storage System '%s').",
            name.c_str(), system.c_str());
    return kPathsFailed;
  }
  if (resource.SetTargetSingleConnectionMode(&spc) == 0) return 0;
  LogLine(0, kFacilityResource, "Failed to enable Singleconnetion mode at Target = '%s' at Storage System '%s').",
          name.c_str(), system.c_str());
  return kPathsFailed;
}

// Whether any privilege of the model is held by the initiator `storageID`.
bool HoldsPrivileges(const Resource& resource, const std::string& storageID) {
  return FirstWhere(resource.m_AuthorizedSubjectMap, [&](const LUMIVANE_AuthorizedSubject& s) {
           return s.PrivilegedElement != nullptr && s.PrivilegedElement->StorageID.value == storageID;
         }) != nullptr;
}

// The SPC for the volume `volumeName`: the one that exposes it (`exposed`), or a new one of a
// new target (ordinary) or of the device's primary target (mirrored). Null with `code` set.
Single_Instance<LUMIVANE_iSCSINode> SPCForVolume(Resource& resource, const std::string& volumeName,
                                                 const std::string& system, bool mirrored, bool* exposed, int* code) {
  Single_Instance<LUMIVANE_iSCSINode> spc = resource.GetSPCByStorageVolumeName(volumeName, system);
  *exposed = spc != nullptr;
  if (spc) return spc;
  LogLine(2, kFacilityResource,
          "Default iSCSINode NOT found (StorageVolumeName = '%s', StorageSystemName = '%s'). Creating new iSCSINode.",
          volumeName.c_str(), system.c_str());
  const LUMIVANE_StorageVolume* volume = resource.GetStorageVolumeByName(volumeName);
  if (volume == nullptr) {
    LogLine(0, kFacilityResource, "Failed to find StorageVolume by its Name for creating of new SPC.");
    *code = kPathsInvalid;
    return nullptr;
  }
  const std::string deviceID = volume->DeviceID.value.str();
  std::string alias, targetName, targetID;
  std::vector<LUMIVANE_HAPartner> partners;
  if (!mirrored) {
    alias = volume->ElementName.value.str();
    for (char& c : alias) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (resource.CreateLumivaneTarget(alias, system, &targetName, &targetID) != 0) {
      LogLine(0, kFacilityResource, "Failed to create new Target with alias '%s' on Lumivane Service '%s'.",
              alias.c_str(), system.c_str());
      *code = kPathsFailed;
      return nullptr;
    }
  } else {
    bool hidden = false;
    if (resource.GetHAPrimaryTargetParametersByHADeviceID(deviceID, &alias, &targetName, &targetID, &hidden) != 0) {
      LogLine(0, kFacilityResource, "Failed to get Primary HA Target parameters by HADeviceID. HADeviceID = '%s'",
              deviceID.c_str());
      *code = kPathsFailed;
      return nullptr;
    }
    if (!resource.GetHADevicePartners(deviceID, &partners)) {
      LogLine(0, kFacilityResource, "Can't get HA partners list for HADevice. DeviceID = '%s'", deviceID.c_str());
      *code = kPathsFailed;
      return nullptr;
    }
    if (resource.SetHideFlagOfHADeviceByDeviceID(deviceID, false) != 0) {
      LogLine(0, kFacilityResource, "Failed to make the targets of HA device visible. DeviceID = '%s'",
              deviceID.c_str());
      *code = kPathsFailed;
      return nullptr;
    }
  }
  if (!resource.AddTargetToStorageSystem(alias, targetID, targetName, system, nullptr, &spc)) {
    LogLine(0, kFacilityResource, "Failed to add new Target with alias '%s' to Storage System '%s'.", alias.c_str(),
            system.c_str());
    *code = kPathsFailed;
    return nullptr;
  }
  if (spc && !partners.empty() && !resource.AddHAiSCSIProtocolEndpointsToSPC(partners, spc.get(), false)) {
    LogLine(0, kFacilityResource,
            "Failed to add HA iSCSIProtocolEndpoints to HA iSCSINode (SPC) '%s' of Storage System '%s'.",
            spc->Name.value.c_str(), system.c_str());
  }
  if (!spc) {
    LogLine(0, kFacilityResource, "Failed to create new Target with alias '%s' on Lumivane Service '%s'.",
            alias.c_str(), system.c_str());
    *code = kPathsFailed;
  }
  return spc;
}

// An allow rule, a hardware ID and a privilege on `spc` for each initiator. An initiator whose
// rule fails gets no privilege (it could not reach the target), and the call then fails.
int AuthorizeInitiators(Resource& resource, const LUMIVANE_iSCSINode& spc, const std::vector<std::string>& initiators,
                        const std::string& system) {
  const std::string spcName = spc.Name.value.str();
  int code = 0;
  for (const std::string& initiator : initiators) {
    std::string ruleID;
    const int added =
        resource.AddLumivaneACL_Allow_Initiator_On_Target(spcName, spc.ElementName.value.str(), initiator, system,
                                                          &ruleID);
    if (added != 0 && added != 6) {
      LogLine(0, kFacilityResource,
              "WARNING: Failed to add ACL rule at storage system '%s' for Initiator = '%s' and Target = '%s').",
              system.c_str(), initiator.c_str(), spcName.c_str());
      code = kPathsFailed;
      continue;
    }
    Single_Instance<LUMIVANE_StorageHardwareID> hardwareID;
    if (!resource.CreateStorageHardwareID(system, nullptr, initiator, &hardwareID) || !hardwareID) {
      LogLine(0, kFacilityResource, "Failed to create Storage Hardware ID at storage system '%s' for Initiator IQN = '%s').",
              system.c_str(), initiator.c_str());
      return kPathsFailed;
    }
    if (!resource.CreateAuthorizedPrivilege(&spc, hardwareID.get(), ruleID)) {
      LogLine(0, kFacilityResource,
              "Failed to create AuthorizedPrivilege at storage system '%s' for Initiator = '%s' and Target = '%s').",
              system.c_str(), initiator.c_str(), spcName.c_str());
      return kPathsFailed;
    }
  }
  return code;
}

// The mirrored device whose primary target is the SPC's; empty for another SPC.
std::string MirroredDeviceOf(Resource& resource, const LUMIVANE_iSCSINode& spc) {
  std::string deviceID;
  return resource.GetHADeviceIDByTargetID(spc.DeviceID.value.str(), &deviceID) == 0 ? deviceID : std::string();
}

// ExposePaths after its lock and traces: the working code.
int Expose(Resource& resource, const std::string& system, const std::vector<std::string>& volumes,
           const std::vector<std::string>& initiators, Property<Array<Instance*>>& controllers) {
  const size_t given = controllers.null ? 0 : controllers.value.size();
  if (volumes.empty() && initiators.empty()) {
    LogLine(0, kFacilityResource, "Parameters LUNames and InitiatorPortIDs should NOT BOTH be NULL.");
    return kPathsInvalid;
  }
  if (given > 1) {
    LogLine(0, kFacilityResource, "Parameter ProtocolControllers should contain only one SPC reference.");
    return kPathsInvalid;
  }
  if (volumes.size() > 1) {
    LogLine(2, kFacilityResource, "Parameter LUNames should contain only one LUName reference.");
    return kPathsInvalid;
  }
  const CIM_ProtocolController* passed = given == 0 ? nullptr : ControllerOf(controllers.value[0]);
  if (given == 1 && passed == nullptr) {
    LogLine(0, kFacilityResource, "ProtocolControllers.value[0] = NULL");
    return kPathsInvalid;
  }
  if (!InitiatorsAreNames(initiators)) return kPathsInvalid;
  if (volumes.empty() && passed == nullptr) {
    LogLine(0, kFacilityResource, "Parameters LUNames and ProtocolControllers should NOT BOTH be empty.");
    return kPathsInvalid;
  }
  const std::string volumeName = volumes.empty() ? "" : volumes[0];
  const bool mirrored = (!volumes.empty() && resource.IsThisHAVolumeByName(volumeName)) ||
                        (passed != nullptr && resource.IsThisSPCofHAtarget(passed->DeviceID.value.str()));
  bool exposed = false;
  if (!volumes.empty()) {
    EmptyControllers(controllers);
    int code = 0;
    Single_Instance<LUMIVANE_iSCSINode> chosen = SPCForVolume(resource, volumeName, system, mirrored, &exposed, &code);
    if (!chosen) return code;
    controllers.value.append(clone(chosen.get()));
    controllers.null = 0;
  }
  const Single_Instance<LUMIVANE_iSCSINode> spc =
      ModelSPC(resource, ControllerOf(controllers.value[0]), "ProtocolControllers.value[0]");
  if (!spc) return kPathsInvalid;
  if (spc->SystemName.value != system) return 0;
  // A mirrored device the provider made is masked on every node: its initiators are admitted on
  // the partners' targets first, so that a partner that cannot be reached fails the call before
  // this node admits them.
  if (const std::string device = mirrored ? MirroredDeviceOf(resource, *spc) : std::string();
      !device.empty() && !initiators.empty() &&
      resource.ChangeMaskedPartnerTargets(device, "admit initiators",
                                          AdmitInitiators(initiators, spc->ElementName.value.str())) != 0) {
    return kPathsFailed;
  }
  if (const int code = AuthorizeInitiators(resource, *spc, initiators, system); code != 0) return code;
  const std::string spcName = spc->Name.value.str();
  if (!volumes.empty()) {
    const LUMIVANE_StorageVolume* volume = resource.GetStorageVolumeByName(volumeName);
    if (volume == nullptr) {
      LogLine(0, kFacilityResource, "Failed to find StorageVolume by its Name for attaching it to SPC.");
      return kPathsInvalid;
    }
    const std::string deviceID = volume->DeviceID.value.str();
    // The server refuses to map a device onto a target that holds it already.
    if (!mirrored && !exposed && resource.AddDeviceToTarget(volumeName, spcName, system) != 0) {
      LogLine(0, kFacilityResource, "Failed to add Device '%s' to Target '%s' on Lumivane Service '%s'.",
              volumeName.c_str(), spcName.c_str(), system.c_str());
      return kPathsFailed;
    }
    if (!resource.AddStorageVolumeToSPC(deviceID, spcName, "0", system)) {
      LogLine(0, kFacilityResource, "Failed to add Storage Volume '%s' to Target '%s' on Storage System '%s'.",
              volumeName.c_str(), spcName.c_str(), system.c_str());
      return kPathsFailed;
    }
  }
  return mirrored ? 0 : SetConnectionMode(resource, *spc);
}

// Withdraws every initiator the provider admitted on the partners' targets of the mirrored
// device `deviceID`, as its SPC goes: 0, or 1 with a line.
int WithdrawEveryInitiator(Resource& resource, const std::string& deviceID) {
  return resource.ChangeMaskedPartnerTargets(deviceID, "withdraw every initiator", WithdrawInitiators({}));
}

// Every privilege on `spc` with the hardware IDs and server rules that go with it; false, with
// a line, when they could not be removed.
bool DeletePrivilegesOfSPC(Resource& resource, const LUMIVANE_iSCSINode& spc) {
  if (resource.DeleteAllAuthorizedPrivilegeOfSPC(&spc)) return true;
  LogLine(1, kFacilityResource, "WARNING: Failed DeleteAllAuthorizedPrivilegeOfSPC for SPC (Name = '%s' at Storage System '%s').",
          spc.Name.value.c_str(), spc.SystemName.value.c_str());
  return false;
}

// Removes the server target of `spc` (a mirrored device's target is hidden instead), then the
// SPC from the model: 0, or the code of the first step that failed (the model's removal runs
// after a failed target step too, unless `stopAtFailure`).
int DeleteSPCAndTarget(Resource& resource, const LUMIVANE_iSCSINode& spc, bool mirrored, bool stopAtFailure) {
  const std::string name = spc.Name.value.str();
  const std::string system = spc.SystemName.value.str();
  int first = 0;
  if (mirrored) {
    if (const int hidden = resource.SetHideFlagOfHADeviceByTargetID(spc.DeviceID.value.str(), true); hidden != 0) {
      LogLine(0, kFacilityResource, "Failed to Hide Targets of HA iSCSI Node. DeviceID = '%s'",
              spc.DeviceID.value.c_str());
      first = hidden;
    }
  } else if (const int deleted = resource.DeleteLumivaneTarget(name, system, false); deleted != 0) {
    LogLine(0, kFacilityResource, "Failed to delete SPC with Name = '%s' at Storage System '%s').", name.c_str(),
            system.c_str());
    first = deleted;
  }
  if (first != 0 && stopAtFailure) return first;
  if (const int removed = resource.RemoveTargetFromStorageSystem(&spc); removed != 0) {
    LogLine(0, kFacilityResource,
            "Failed to delete SCSIProtocolController (iSCSINode) with Name = '%s' at Storage System '%s').",
            name.c_str(), system.c_str());
    if (first == 0) first = removed;
  }
  return first;
}

// HidePaths after its lock and traces: the working code; `deleted` when the SPC went.
int Hide(Resource& resource, const std::string& system, const std::vector<std::string>& volumes,
         const std::vector<std::string>& initiators, const Property<Array<Instance*>>& controllers, bool* deleted) {
  const size_t given = controllers.null ? 0 : controllers.value.size();
  if (given == 0) {
    LogLine(2, kFacilityResource,
            "SPC not specified. Parameter ProtocolControllers should contain one SPC reference. Now it contain 0 "
            "references.");
    return kPathsInvalid;
  }
  if (given > 1) {
    LogLine(2, kFacilityResource, "Parameter ProtocolControllers should contain only one SPC reference.");
    return kPathsInvalid;
  }
  if (volumes.size() > 1) {
    LogLine(2, kFacilityResource, "Parameter LUNames should contain only one LUName reference.");
    return kPathsInvalid;
  }
  const CIM_ProtocolController* passed = ControllerOf(controllers.value[0]);
  if (passed == nullptr) {
    LogLine(0, kFacilityResource, "ProtocolControllers.value[%d] = NULL", 0);
    return kPathsInvalid;
  }
  if (!InitiatorsAreNames(initiators)) return kPathsInvalid;
  const bool mirrored = resource.IsThisSPCofHAtarget(passed->DeviceID.value.str());
  const Single_Instance<LUMIVANE_iSCSINode> spc = ModelSPC(resource, passed, "ProtocolControllers.value[0]");
  if (!spc) return kPathsInvalid;
  if (spc->SystemName.value != system) return 0;
  const std::string spcName = spc->Name.value.str();
  // A mirrored device the provider made loses the initiators on the partners' targets first:
  // a partner that cannot be reached fails the call with this node's rules as they were.
  const std::string device = mirrored ? MirroredDeviceOf(resource, *spc) : std::string();
  if (!device.empty() && !initiators.empty() &&
      resource.ChangeMaskedPartnerTargets(device, "withdraw initiators", WithdrawInitiators(initiators)) != 0) {
    return kPathsFailed;
  }
  for (const std::string& initiator : initiators) {
    std::string hardwareID, ruleID;
    if (!resource.DeleteAuthorizedPrivilege(spc.get(), initiator, &hardwareID, &ruleID)) {
      LogLine(0, kFacilityResource,
              "Failed to delete AuthorizedPrivilege at storage system '%s' for Initiator = '%s' and Target = '%s').",
              system.c_str(), initiator.c_str(), spcName.c_str());
      return kPathsFailed;
    }
    // The hardware ID stays while the initiator holds privileges on other SPCs.
    if (!hardwareID.empty() && !HoldsPrivileges(resource, initiator) &&
        !resource.DeleteStorageHardwareID(system, hardwareID)) {
      LogLine(0, kFacilityResource, "Failed to delete Storage Hardware ID at storage system '%s' for Initiator = '%s').",
              system.c_str(), initiator.c_str());
      return kPathsFailed;
    }
    if (!ruleID.empty() && resource.RemoveLumivaneACL(ruleID) != 0) {
      LogLine(0, kFacilityResource,
              "Failed to remove ACL rule from storage system '%s' for Initiator = '%s' and Target = '%s' (id = '%s') ).",
              system.c_str(), initiator.c_str(), spcName.c_str(), ruleID.c_str());
      return kPathsFailed;
    }
  }
  if (!volumes.empty()) {
    if (resource.GetStorageVolumeByName(volumes[0]) == nullptr) {
      LogLine(0, kFacilityResource, "Storage Volume with Name '%s' NOT found at Storage System '%s'.",
              volumes[0].c_str(), system.c_str());
      return kPathsInvalid;
    }
    if (!resource.RemoveStorageVolumeFromSPC(volumes[0], spc.get())) {
      LogLine(0, kFacilityResource,
              "Failed to remove Storage Volume with Name '%s' from SPC with Name = '%s' at Storage System '%s').",
              volumes[0].c_str(), spcName.c_str(), system.c_str());
      return kPathsFailed;
    }
    if (!mirrored && resource.RemoveDeviceFromTarget(volumes[0], spcName, system) != 0) {
      LogLine(0, kFacilityResource,
              "Failed to remove Device with Name '%s' from Lumivane Target with Name = '%s' at Storage System '%s').",
              volumes[0].c_str(), spcName.c_str(), system.c_str());
      return kPathsFailed;
    }
  }
  if (!mirrored) {
    if (const int code = SetConnectionMode(resource, *spc); code != 0) return code;
  }
  if (!resource.IsTargetHasNoLUNs(spc.get())) return 0;
  LogLine(1, kFacilityResource,
          "SPC no longer contains LUNs and will be automaticaly deleted (SPC Name = '%s' at Storage System '%s').",
          spcName.c_str(), system.c_str());
  if (!device.empty() && WithdrawEveryInitiator(resource, device) != 0) return kPathsFailed;
  DeletePrivilegesOfSPC(resource, *spc);
  const int code = DeleteSPCAndTarget(resource, *spc, mirrored, true);
  *deleted = code == 0;
  return code == 0 ? 0 : kPathsFailed;
}

}  // namespace

int32_t LUMIVANE_ControllerConfigurationService_Provider::ExposePaths(
    const LUMIVANE_ControllerConfigurationService* self, CIM_ConcreteJob*& /*Job*/,
    const Property<Array<String>>& LUNames, const Property<Array<String>>& InitiatorPortIDs,
    const Property<Array<String>>& TargetPortIDs, const Property<Array<String>>& /*DeviceNumbers*/,
    const Property<Array<uint16_t>>& DeviceAccesses, Property<Array<Instance*>>& ProtocolControllers,
    Property<uint32_t>& return_value) {
  ProviderTraceEnter(ServiceClass(), __LINE__, "ExposePaths");
  Resource& resource = GlobalResource();
  RefreshLockWriteGuard guard(&resource.m_RefreshLock);
  const PathRequest request = TracedRequest(LUNames, InitiatorPortIDs, TargetPortIDs, ProtocolControllers);
  const std::string system = self == nullptr ? "" : self->SystemName.value.str();
  // The access modes are not applied (a volume is always mapped read-write), but one that is
  // no access mode at all (0 to 4) is a wrong request, refused before anything changes.
  int code = 0;
  for (std::size_t i = 0; !DeviceAccesses.null && i < DeviceAccesses.value.size() && code == 0; ++i) {
    if (DeviceAccesses.value[i] <= kHighestDeviceAccess) continue;
    LogLine(0, kFacilityResource, "Parameter DeviceAccesses holds %u at %u, which is no device access (0 to %u).",
            static_cast<unsigned>(DeviceAccesses.value[i]), static_cast<unsigned>(i),
            static_cast<unsigned>(kHighestDeviceAccess));
    code = kPathsInvalid;
  }
  if (code == 0) code = Expose(resource, system, request.volumes, request.initiators, ProtocolControllers);
  if (ProtocolControllers.null || ProtocolControllers.value.empty()) {
    LogLine(0, kFacilityResource, "ProtocolControllers should not be empty here.");
  }
  return_value.set(PathsReturnValue(code));
  ProviderTraceExit(ServiceClass(), __LINE__, "ExposePaths");
  return STATUS_OK;
}

int32_t LUMIVANE_ControllerConfigurationService_Provider::HidePaths(
    const LUMIVANE_ControllerConfigurationService* self, CIM_ConcreteJob*& /*Job*/,
    const Property<Array<String>>& LUNames, const Property<Array<String>>& InitiatorPortIDs,
    const Property<Array<String>>& TargetPortIDs, Property<Array<Instance*>>& ProtocolControllers,
    Property<uint32_t>& return_value) {
  ProviderTraceEnter(ServiceClass(), __LINE__, "HidePaths");
  Resource& resource = GlobalResource();
  RefreshLockWriteGuard guard(&resource.m_RefreshLock);
  const PathRequest request = TracedRequest(LUNames, InitiatorPortIDs, TargetPortIDs, ProtocolControllers);
  const std::string system = self == nullptr ? "" : self->SystemName.value.str();
  bool deleted = false;
  const int code = Hide(resource, system, request.volumes, request.initiators, ProtocolControllers, &deleted);
  if (code != 0 || deleted) EmptyControllers(ProtocolControllers);
  return_value.set(PathsReturnValue(code));
  ProviderTraceExit(ServiceClass(), __LINE__, "HidePaths");
  return STATUS_OK;
}

int32_t LUMIVANE_ControllerConfigurationService_Provider::DeleteProtocolController(
    const LUMIVANE_ControllerConfigurationService* /*self*/, const CIM_ProtocolController* ProtocolController,
    const Property<bool>& DeleteChildrenProtocolControllers, const Property<bool>& DeleteUnits,
    Property<uint32_t>& return_value) {
  ProviderTraceEnter(ServiceClass(), __LINE__, "DeleteProtocolController");
  Resource& resource = GlobalResource();
  RefreshLockWriteGuard guard(&resource.m_RefreshLock);
  const auto flag = [](const Property<bool>& p) { return !p.null && p.value ? "true" : "false"; };
  LogLine(3, kFacilityProvider,
          "Called DeleteProtocolController:  -- iSCSINode DeviceID = %s -- DeleteChildrenProtocolControllers = %s -- "
          "DeleteUnits = %s",
          ProtocolController == nullptr ? "" : ProtocolController->DeviceID.value.c_str(),
          flag(DeleteChildrenProtocolControllers), flag(DeleteUnits));
  int code = 0;
  if (ProtocolController == nullptr ||
      !is_subclass(&LUMIVANE_iSCSINode::static_meta_class, ProtocolController->meta_class)) {
    LogLine(0, kFacilityResource,
            "pSCSIProtocolController can't be casted to LUMIVANE_iSCSINode ( ProtocolController->DeviceID = '%s', "
            "ProtocolController->SystemName = '%s' ).",
            ProtocolController == nullptr ? "" : ProtocolController->DeviceID.value.c_str(),
            ProtocolController == nullptr ? "" : ProtocolController->SystemName.value.c_str());
    code = kPathsInvalid;
  } else if (const Single_Instance<LUMIVANE_iSCSINode> spc =
                 ModelSPC(resource, ProtocolController, "ProtocolController")) {
    const bool mirrored = resource.IsThisSPCofHAtarget(spc->DeviceID.value.str());
    const std::string device = mirrored ? MirroredDeviceOf(resource, *spc) : std::string();
    const bool withdrawn = device.empty() || WithdrawEveryInitiator(resource, device) == 0;
    const bool unprivileged = DeletePrivilegesOfSPC(resource, *spc) && withdrawn;
    const int unmapped = resource.RemoveAllStorageVolumesFromSPC(spc.get());
    if (unmapped != 0) {
      LogLine(0, kFacilityResource,
              "RemoveAllStorageVolumesFromSPC failed ( iSCSINodeInstance->DeviceID = '%s', "
              "iSCSINodeInstance->SystemName = '%s' ). Status = %d.",
              spc->DeviceID.value.c_str(), spc->SystemName.value.c_str(), unmapped);
    }
    const int deleted = DeleteSPCAndTarget(resource, *spc, mirrored, false);
    code = !unprivileged ? kPathsFailed : unmapped != 0 ? unmapped : deleted;
  }
  return_value.set(PathsReturnValue(code));
  ProviderTraceExit(ServiceClass(), __LINE__, "DeleteProtocolController");
  return STATUS_OK;
}

}  // namespace cimple
