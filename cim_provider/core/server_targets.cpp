// The resource's changes of the server's targets and LUN mappings and of the SMI-S hidden flag
// of mirrored devices. The model is the callers' business; these change the server only (and
// the hidden flag of a descriptor once the server took the flag).

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/automation_calls.h"
#include "cim_provider/core/masking_rules.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/server_session.h"
#include "cim_provider/core/trace.h"
#include "platform/com/runtime.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// The target of `targets` at `position`; throws com::CallError (also for a non-target item).
com::Ptr<ITarget> TargetAt(ITargets* targets, LONG position) {
  com::Variant item;
  com::Call(targets, &ITargets::Item, IndexVariant(position).get()[0], item.Out());
  com::Ptr<ITarget> target;
  if (item->vt == VT_DISPATCH && item->pdispVal != nullptr) {
    item->pdispVal->QueryInterface(IID_ITarget, target.OutVoid());
  }
  if (!target) throw com::CallError(E_NOINTERFACE, "an element of Targets is no target");
  return target;
}

// The first target of `targets` whose `getter` text equals `value`, or null; the count is read
// again for every element, so a list that shrinks meanwhile ends the scan.
com::Ptr<ITarget> FindTarget(ITargets* targets, HRESULT (ITarget::*getter)(BSTR*), const std::string& value) {
  for (LONG i = 0;; ++i) {
    LONG count = 0;
    com::Call(targets, &ITargets::get_Count, &count);
    if (i >= count) return {};
    com::Ptr<ITarget> target = TargetAt(targets, i);
    if (TextOf(target.get(), getter) == value) return target;
  }
}

// Whether the server, asked afresh, lists no target named `name`; false when it cannot be asked.
bool ServerListsNoTarget(ILumivaneServer* server, const std::string& name) {
  try {
    com::Call(server, &ILumivaneServer::Refresh);
    com::Ptr<ITargets> targets;
    com::Call(server, &ILumivaneServer::get_Targets, targets.Out());
    return targets && !FindTarget(targets.get(), &ITarget::get_Name, name);
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "DeleteLumivaneTarget: LumivaneX Error: %s", error.description().c_str());
    return false;
  }
}

}  // namespace

com::Ptr<IParameters> NewBag(const BagPairs& pairs) {
  com::Ptr<IParameters> bag;
  const HRESULT made = CoCreateInstance(CLSID_Parameters, nullptr, CLSCTX_ALL, IID_IParameters, bag.OutVoid());
  if (FAILED(made) || !bag) throw com::CallError(FAILED(made) ? made : E_POINTER, "cannot create LumivaneX.Parameters");
  for (const auto& [name, value] : pairs) {
    const com::Bstr n(name);
    const com::Bstr v(value);
    com::Call(bag.get(), &IParameters::AppendParam, n.get(), v.get());
  }
  return bag;
}

void Resource::ExecuteServerCommand(const char* command, const BagPairs& parameters) {
  com::Ptr<IParameters> bag = NewBag(parameters);
  const com::Bstr name(command);
  com::Call(m_LumivaneServer.get(), &ILumivaneServer::ExecuteCommand, LUMIVANE_COMMAND, name.get(), bag.get());
}

int Resource::CreateLumivaneTarget(std::string alias, std::string /*systemName*/, std::string* targetName,
                                   std::string* targetID) {
  LUMIVANE_TRACE("cimple::Resource::CreateLumivaneTarget");
  // An empty alias names no target: it would match any target without an alias, or make one
  // whose name ends in a bare "-".
  if (alias.empty()) {
    LogLine(0, kFacilityResource, "Can't create Lumivane Target: the target alias is empty.");
    return 1;
  }
  ServerSession session(*this);
  if (!session.connected()) return 1;
  try {
    LogLine(2, kFacilityResource, "Getting list of Targets on Service ...");
    com::Ptr<ITargets> targets;
    com::Call(m_LumivaneServer.get(), &ILumivaneServer::get_Targets, targets.Out());
    if (!targets) {
      LogLine(0, kFacilityResource, "Can't get Targets list from LumivaneX");
      return 1;
    }
    int result = 6;
    com::Ptr<ITarget> target = FindTarget(targets.get(), &ITarget::get_Alias, alias);
    if (!target) {
      com::Ptr<IParameters> bag = NewBag({{"clustered", "no"}});
      const com::Bstr wanted(alias);
      const com::Bstr unnamed("");
      com::Call(m_LumivaneServer.get(), &ILumivaneServer::CreateTarget, wanted.get(), unnamed.get(), bag.get(),
                target.Out());
      result = 0;
      // Masked before any device is on it: the new target admits no initiator until one is
      // exposed on it. A target that cannot be masked is not kept.
      const std::string made = TextOf(target.get(), &ITarget::get_Name);
      try {
        AddMaskingRule(m_LumivaneServer.get(), made);
      } catch (const com::CallError& error) {
        LogLine(0, kFacilityResource, "Target '%s' cannot be masked, and is removed again: LumivaneX Error: %s",
                made.c_str(), error.description().c_str());
        const com::Bstr madeName(made);
        m_LumivaneServer->RemoveTarget(madeName.get(), VARIANT_TRUE);
        return 1;
      }
    }
    std::string name = TextOf(target.get(), &ITarget::get_Name);
    std::string id = TextOf(target.get(), &ITarget::get_Id);
    *targetName = std::move(name);
    *targetID = std::move(id);
    return result;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "CreateLumivaneTarget: LumivaneX Error: %s", error.description().c_str());
    return 1;
  }
}

int Resource::DeleteLumivaneTarget(std::string name, std::string systemName, bool direct) {
  LUMIVANE_TRACE("cimple::Resource::DeleteLumivaneTarget");
  if (GetStorageSystemByName(systemName) == nullptr) {
    LogLine(0, kFacilityResource, "Storage System with Name '%s' NOT found. Can't proceed with deleting iSCSINode.",
            systemName.c_str());
    return 1;
  }
  std::string target = name;
  if (!direct) {
    const Single_Instance<LUMIVANE_iSCSINode> spc = GetSPCByNameAndSSName(name, systemName);
    if (!spc) {
      LogLine(2, kFacilityResource,
              "iSCSINode with Name '%s' associated with Storage System '%s' NOT found. Can't proceed with deleting "
              "iSCSINode.",
              name.c_str(), systemName.c_str());
      return 1;
    }
    target = spc->Name.value.str();
  }
  ServerSession session(*this);
  if (!session.connected()) return 1;
  try {
    const com::Bstr targetName(target);
    com::Call(m_LumivaneServer.get(), &ILumivaneServer::RemoveTarget, targetName.get(), VARIANT_TRUE);
    return 0;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "DeleteLumivaneTarget: LumivaneX Error: %s", error.description().c_str());
  }
  // A target that the server no longer lists is gone, whatever the removal said.
  if (ServerListsNoTarget(m_LumivaneServer.get(), target)) return 0;
  LogLine(0, kFacilityResource, "Target '%s' was not removed from the server.", target.c_str());
  return 4;
}

int Resource::ChangeTargetDevices(const char* command, const std::string& volumeName, const std::string& spcName,
                                  const std::string& systemName) {
  const bool adding = std::string(command) == "addDeviceToTarget";
  LUMIVANE_StorageVolume* volume = nullptr;
  if (LookUpStorageVolumeByName(volumeName, &volume) == 5) return 5;
  if (volume == nullptr) {
    LogLine(2, kFacilityResource,
            adding ? "Storage Volume with given Name (%s) NOT found. Can't proceed with adding volume to target."
                   : "Storage Volume with given Name (%s) NOT found. Can't proceed with removing volume from target.",
            volumeName.c_str());
  }
  const Single_Instance<LUMIVANE_iSCSINode> spc = GetSPCByNameAndSSName(spcName, systemName);
  if (!spc) {
    LogLine(2, kFacilityResource, "iSCSINode with Name '%s' NOT found at Storage System '%s'.", spcName.c_str(),
            systemName.c_str());
  }
  if (volume == nullptr || !spc) return 1;
  const std::string device = volume->DeviceName.value.str();
  ServerSession session(*this);
  if (!session.connected()) return 1;
  try {
    ExecuteServerCommand(command, {{"TargetID", spc->DeviceID.value.str()}, {"Device", device}});
    return 0;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "%s: LumivaneX Error: %s", adding ? "AddDeviceToTarget" : "RemoveDeviceFromTarget",
            error.description().c_str());
    return 1;
  }
}

int Resource::AddDeviceToTarget(std::string volumeName, std::string spcName, std::string systemName) {
  LUMIVANE_TRACE("cimple::Resource::AddDeviceToTarget");
  return ChangeTargetDevices("addDeviceToTarget", volumeName, spcName, systemName);
}

int Resource::RemoveDeviceFromTarget(std::string volumeName, std::string spcName, std::string systemName) {
  LUMIVANE_TRACE("cimple::Resource::RemoveDeviceFromTarget");
  return ChangeTargetDevices("removeDeviceFromTarget", volumeName, spcName, systemName);
}

int Resource::SetHideFlagOfHADeviceByDeviceID(std::string deviceID, bool hidden) {
  LUMIVANE_TRACE("cimple::Resource::SetHideFlagOfHADeviceByDeviceID");
  bool connectedHere = false;
  bool accepted = false;
  try {
    if (IsServerConnected()) {
      com::Call(m_LumivaneServer.get(), &ILumivaneServer::Refresh);
    } else {
      connectedHere = true;
      ConnectToServer();
    }
    VARIANT_BOOL connected = VARIANT_FALSE;
    com::Call(m_LumivaneServer.get(), &ILumivaneServer::get_Connected, &connected);
    if (connected != VARIANT_FALSE) {
      ExecuteServerCommand("setHADeviceFlag",
                           {{"deviceID", deviceID}, {"flagName", "SMISHidden"}, {"flagValue", hidden ? "1" : "0"}});
      accepted = true;
    }
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "HideTargetsOfHAiSCSNode: LumivaneX Error: %s", error.description().c_str());
  }
  int result = 1;
  // The descriptor follows the server: a flag the server did not take stays as it was.
  if (accepted) {
    if (ModifyHADeviceHiddenFlagByDeviceID(deviceID, hidden)) {
      result = 0;
    } else {
      LogLine(0, kFacilityResource, "HideTargetsOfHAiSCSNode: Failed to modify HADevice HiddenFlag in HA Device list.");
    }
  }
  if (connectedHere) DisconnectFromServer();
  return result;
}

int Resource::SetHideFlagOfHADeviceByTargetID(std::string targetID, bool hidden) {
  LUMIVANE_TRACE("cimple::Resource::SetHideFlagOfHADeviceByTargetID");
  std::string deviceID;
  if (GetHADeviceIDByTargetID(targetID, &deviceID) != 0) return 3;
  return SetHideFlagOfHADeviceByDeviceID(deviceID, hidden);
}

}  // namespace cimple
