// The snapshots of the model: each one a storage volume of its own, allocated from its source's
// pool and tied to its source by a LUMIVANE_StorageSynchronized; taken on the server on a
// client's request, or found in the REZ plug-in's list by the refresh pass.

#include <cstdint>
#include <string>

#include "automation/core/LumivaneX.h"
#include "cim_provider/classes/schema/CIM_ManagedElement.h"
#include "cim_provider/core/automation_calls.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/server_session.h"
#include "cim_provider/core/trace.h"
#include "platform/cim/framework/time.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

constexpr unsigned kSnapshotPolls = 8;

// The leading decimal digits of `text` as a number (0 when it starts with none; a number past
// the 32-bit range is held at its top).
uint32_t LeadingNumber(const std::string& text) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

Resource::LastSnapshotRead Resource::ReadDeviceLastSnapshotID(const LUMIVANE_StorageVolume* volume,
                                                              uint32_t* snapshotID) {
  const bool connectedHere = !IsServerConnected();
  LastSnapshotRead result = LastSnapshotRead::kNotConnected;
  try {
    if (connectedHere) {
      ConnectToServer();
    } else {
      com::Call(m_LumivaneServer.get(), &ILumivaneServer::Refresh);
    }
    if (IsServerConnected()) {
      const com::Bstr id(volume->DeviceID.value.str());
      com::Ptr<IDevice> device;
      com::Call(m_LumivaneServer.get(), &ILumivaneServer::GetDeviceByID, id.get(), device.Out());
      std::string text = DevicePropertyOf(device.get(), "LastSessionId");
      if (text.empty()) text = DevicePropertyOf(device.get(), "LastSnapshotId");
      if (text.empty()) {
        result = LastSnapshotRead::kMissing;
      } else {
        *snapshotID = LeadingNumber(text);
        result = *snapshotID == 0 ? LastSnapshotRead::kZero : LastSnapshotRead::kRead;
      }
    }
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "GetLastSnapshotID: LumivaneX Error: %s", error.description().c_str());
    result = LastSnapshotRead::kFailed;
  }
  if (connectedHere) DisconnectFromServer();
  return result;
}

bool Resource::GetDeviceLastSnapshotID(const LUMIVANE_StorageVolume* volume, uint32_t* snapshotID) {
  LUMIVANE_TRACE("cimple::Resource::GetDeviceLastSnapshotID");
  switch (ReadDeviceLastSnapshotID(volume, snapshotID)) {
    case LastSnapshotRead::kRead:
    case LastSnapshotRead::kNotConnected:
      return true;
    case LastSnapshotRead::kMissing:
      LogLine(0, kFacilityResource,
              "GetLastSnapshotID: Requested value not found for given device (ElementName = '%s').",
              volume->ElementName.value.c_str());
      return false;
    case LastSnapshotRead::kZero:
      LogLine(0, kFacilityResource,
              "GetLastSnapshotID: Requested value have incorrect value for given device (ElementName = '%s').",
              volume->ElementName.value.c_str());
      return false;
    case LastSnapshotRead::kFailed:
      break;
  }
  return false;
}

int Resource::InitiateVolumeSnapshot(const LUMIVANE_StorageVolume* volume, uint32_t* snapshotID) {
  LUMIVANE_TRACE("cimple::Resource::InitiateVolumeSnapshot");
  *snapshotID = 0;
  const LUMIVANE_StorageVolume* own = m_StorageVolumesMap.lookup(volume);
  if (own == nullptr) {
    LogLine(0, kFacilityResource, "Can't find storage volume by given model.");
    return 3;
  }
  ServerSession session(*this);
  if (!session.connected()) {
    LogLine(0, kFacilityResource, "Connection to Lumivane Service can't be established.");
    return 1;
  }
  try {
    // A device without a last snapshot id (absent or 0) has had none yet: any id is new.
    uint32_t before = 0;
    switch (ReadDeviceLastSnapshotID(own, &before)) {
      case LastSnapshotRead::kFailed:
        LogLine(0, kFacilityResource, "Can't get last snapshot ID.");
        return 1;
      case LastSnapshotRead::kMissing:
      case LastSnapshotRead::kZero:
        LogLine(2, kFacilityResource, "Device '%s' has no snapshot yet.", own->DeviceID.value.c_str());
        before = 0;
        break;
      case LastSnapshotRead::kRead:
      case LastSnapshotRead::kNotConnected:
        break;
    }
    ExecuteServerCommand("createSnapshot", {{"deviceID", own->DeviceID.value.str()}});
    uint32_t after = 0;
    for (unsigned poll = 0; poll < kSnapshotPolls; ++poll) {
      uint32_t read = after;
      if (GetDeviceLastSnapshotID(own, &read)) {
        after = read;
      } else {
        LogLine(1, kFacilityResource, "Can't get last snapshot ID. Waiting for snapshot completion.");
      }
      if (after != 0 && after != before) break;
      Time::sleep(Time::SEC);
    }
    // A new snapshot shows as a change of the id, not as a larger one: a mirrored device draws
    // its snapshot ids at random.
    if (after == 0 || after == before) {
      LogLine(0, kFacilityResource, "Snapshot is not complete after %u seconds of waiting", kSnapshotPolls);
      return 1;
    }
    // The id the device shows now is the new snapshot's.
    *snapshotID = after;
    return 0;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "LumivaneX Error: %s", error.description().c_str());
    return 1;
  }
}

int Resource::RegisterVolumeSnapshot(const LUMIVANE_StorageVolume* volume, uint32_t snapshotID,
                                     const std::string& volumeName, Single_Instance<LUMIVANE_StorageVolume>* snapshot,
                                     Single_Instance<LUMIVANE_StorageSynchronized>* synchronized) {
  LUMIVANE_TRACE("cimple::Resource::RegisterVolumeSnapshot");
  if (snapshot != nullptr) snapshot->reset();
  if (synchronized != nullptr) synchronized->reset();
  const LUMIVANE_StorageVolume* own = m_StorageVolumesMap.lookup(volume);
  if (own == nullptr) {
    LogLine(0, kFacilityResource, "Can't find storage volume by given model.");
    return 3;
  }
  LUMIVANE_StorageVolume* named = nullptr;
  const int lookup = LookUpStorageVolumeByName(own->Name.value.str(), &named);
  if (lookup == 5) return 5;
  const LUMIVANE_ConcretePool* pool = GetStoragePoolOfVolume(own->Name.value.str());
  if (pool == nullptr) {
    LogLine(0, kFacilityResource, "Can't find Storage Pool of given volume.");
    return 3;
  }
  const Single_Instance<LUMIVANE_StorageVolume> source(clone(own));
  const std::string suffix = std::to_string(snapshotID);
  Single_Instance<LUMIVANE_StorageVolume> made;
  LUMIVANE_VolumeSetting* setting = nullptr;
  const bool built = AddStorageVolume(
      std::string(source->DeviceName.value.str()).append("_SS_").append(suffix), volumeName,
      std::string(source->DeviceFilename.value.str()).append("_").append(suffix), source->SystemName.value.str(),
      std::string(source->DeviceID.value.str()).append("_").append(suffix), pool->ResourceSubType.value.str(),
      source->BlockSize.value, source->NumberOfBlocks.value, true, &made, &setting);
  if (!built || !made || setting == nullptr) {
    LogLine(0, kFacilityResource, "Can't create snapshot volume.");
    return 1;
  }
  auto* link = Linked(&LUMIVANE_StorageSynchronized::SystemElement, source.get(),
                      &LUMIVANE_StorageSynchronized::SyncedElement, made.get());
  link->SyncType.set(7);
  link->CopyType.set(4);
  link->ReplicaType.set(4);
  link->CopyState.set(4);
  link->ProgressStatus.set(2);
  link->SyncState.set(6);
  link->RequestedCopyState.set(6);
  Datetime whenSynced;
  whenSynced.set("0");
  link->WhenSynced.set(whenSynced);
  Single_Instance<LUMIVANE_StorageSynchronized> association(link);
  Keep(m_StorageSynchronizedMap, clone(association.get()));
  if (snapshot != nullptr) *snapshot = std::move(made);
  if (synchronized != nullptr) *synchronized = std::move(association);
  return 0;
}

int Resource::RegisterAllVolumeSnapshots(const LUMIVANE_StorageVolume* volume, IDevice* device) {
  LUMIVANE_TRACE("cimple::Resource::RegisterAllVolumeSnapshots");
  com::Ptr<IPlugin> plugin;
  if (!m_LumivaneServer) return 0;
  if (FAILED(m_LumivaneServer->GetPlugin(LUMIVANE_REZ_PLUGIN, plugin.Out())) || !plugin) return 0;
  com::Ptr<IIBVPlugin> rez;
  if (FAILED(plugin->QueryInterface(IID_IIBVPlugin, rez.OutVoid())) || !rez) return 0;
  const com::Bstr deviceID(TextOf(device, &IDevice::get_DeviceId));
  com::Ptr<ISnapshots> snapshots;
  com::Call(rez.get(), &IIBVPlugin::GetSnapshots, deviceID.get(), snapshots.Out());
  LONG count = 0;
  com::Call(snapshots.get(), &ISnapshots::get_Count, &count);
  for (LONG i = 0; i < count; ++i) {
    com::Variant item;
    com::Call(snapshots.get(), &ISnapshots::Item, IndexVariant(i).get()[0], item.Out());
    com::Ptr<ISnapshot> snapshot;
    if (item->vt == VT_DISPATCH && item->pdispVal != nullptr) {
      item->pdispVal->QueryInterface(IID_ISnapshot, snapshot.OutVoid());
    }
    if (!snapshot) throw com::CallError(E_NOINTERFACE, "an element of Snapshots is no snapshot");
    ULONG id = 0;
    com::Call(snapshot.get(), &ISnapshot::get_Id, &id);
    const int result = RegisterVolumeSnapshot(volume, id, "sEui64Id", nullptr, nullptr);
    if (result != 0) {
      LogLine(0, kFacilityResource, "Can't register snapshot volume (res = %d).", result);
      return result;
    }
  }
  return 0;
}

}  // namespace cimple
