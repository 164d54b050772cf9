// The mirrored-device descriptors of the resource, and the partner nodes of one mirrored device
// read from the server.

#include <algorithm>

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/automation_calls.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

using Descriptors = std::vector<LUMIVANE_HADeviceAndTargetDescriptor>;

// Keeps a list of descriptors that tie a mirrored device's ID and volume name to its primary
// target, and answers lookups over it with a linear search. Those lookups see only what
// AddHADeviceAndTargetDescriptor has appended since the last clear and do not ask the server.
// GetHADevicePartners works the other way: it leaves the list alone and reads the partners over
// COM, on the existing connection or on one it opens and closes itself. For each partner,
// PartnerOf builds a record and AppendChannels fills in its network channels.
template <class Field>
Descriptors::iterator FirstWith(Descriptors& descriptors, Field field, const std::string& value) {
  // `field` is a pointer to member, which lets one search serve the device ID, volume name and
  // target ID. The comparison is exact and case-sensitive, and the earliest entry added wins;
  // end() means no match.
  return std::find_if(descriptors.begin(), descriptors.end(),
                      [&](const LUMIVANE_HADeviceAndTargetDescriptor& d) { return d.*field == value; });
}

// Appends one record per channel of `channels` to `out`.
void AppendChannels(INetworkInterfaces* channels, std::vector<LUMIVANE_HAPartnerInterface>* out) {
  LONG count = 0;
  com::Call(channels, &INetworkInterfaces::get_Count, &count);
  for (LONG i = 0; i < count; ++i) {
    com::Variant item;
    // Indexes run from 0 to count - 1. The temporary that holds the index variant lives until the
    // end of the full expression, so it outlasts the call.
    com::Call(channels, &INetworkInterfaces::Item, IndexVariant(i).get()[0], item.Out());
    com::Ptr<INetworkInterface> channel;
    // The union member pdispVal is meaningful only when the variant's type is VT_DISPATCH, hence
    // the order of the tests. An item of another type leaves `channel` null, and a record is still
    // appended for it.
    if (item->vt == VT_DISPATCH && item->pdispVal != nullptr) {
      item->pdispVal->QueryInterface(IID_INetworkInterface, channel.OutVoid());
    }
    LUMIVANE_HAPartnerInterface record;
    record.IPAddress = TextOf(channel.get(), &INetworkInterface::get_IPAddress);
    record.SubnetMask = TextOf(channel.get(), &INetworkInterface::get_SubnetMask);
    record.Port = TextOf(channel.get(), &INetworkInterface::get_Port);
    out->push_back(record);
  }
}

// The partner record of one partner device object.
LUMIVANE_HAPartner PartnerOf(IDispatch* object) {
  com::Ptr<IDevice> device;
  if (object != nullptr) object->QueryInterface(IID_IDevice, device.OutVoid());
  LUMIVANE_HAPartner partner;
  partner.SetTargetName(TextOf(device.get(), &IDevice::get_TargetName));
  com::Ptr<IHADevice> mirrored;
  // A partner that does not offer IHADevice still yields a record with its target name, but with
  // an empty channel list.
  if (object != nullptr && object->QueryInterface(IID_IHADevice, mirrored.OutVoid()) == S_OK) {
    com::Ptr<INetworkInterfaces> channels;
    com::Call(mirrored.get(), &IHADevice::get_SynchronizationChannels, channels.Out());
    AppendChannels(channels.get(), &partner.Channels);
    // Drops the reference to the synchronization channels before the same pointer receives the
    // heartbeat channels. Both kinds end up in one vector, synchronization first, and the fields
    // filled here do not mark which is which.
    channels.Reset();
    com::Call(mirrored.get(), &IHADevice::get_HeartbeatChannels, channels.Out());
    AppendChannels(channels.get(), &partner.Channels);
  }
  return partner;
}

}  // namespace

// The alias is whatever follows the second hyphen: "iqn.2026-12.local:san-disk1" gives "disk1" and
// the ID "ID_disk1". With fewer than two hyphens the whole name serves as the alias, so
// "iqn.2026-12.local:busy" becomes "ID_iqn.2026-12.local:busy".
void LUMIVANE_HAPartner::SetTargetName(const std::string& name) {
  TargetName = name;
  const size_t first = name.find('-');
  const size_t second = first == std::string::npos ? std::string::npos : name.find('-', first + 1);
  TargetAlias = second == std::string::npos ? name : name.substr(second + 1);
  TargetID = std::string("ID_").append(TargetAlias);
}

// Appends without looking for an entry with the same device ID. After two adds for one device,
// lookups return the first until the list is cleared.
void Resource::AddHADeviceAndTargetDescriptor(const std::string& /*deviceName*/, const std::string& volumeName,
                                              const std::string& deviceID, const std::string& /*deviceFile*/,
                                              const std::string& targetName, const std::string& targetID,
                                              const std::string& targetAlias, bool hidden) {
  LUMIVANE_TRACE("cimple::Resource::AddHADeviceAndTargetDescriptor");
  LUMIVANE_HADeviceAndTargetDescriptor descriptor;
  descriptor.VolumeName = volumeName;
  descriptor.DeviceID = deviceID;
  descriptor.Hidden = hidden;
  descriptor.PrimaryTargetName = targetName;
  descriptor.PrimaryTargetID = targetID;
  descriptor.PrimaryTargetAlias = targetAlias;
  m_HADeviceAndTargetDescriptors.push_back(descriptor);
}

// A caller that rebuilds the list has to clear it first, because adding never replaces an entry.
void Resource::ClearAllHADeviceAndTargetDescriptors() {
  LUMIVANE_TRACE("cimple::Resource::ClearAllHADeviceAndTargetDescriptors");
  m_HADeviceAndTargetDescriptors.clear();
}

// Compares with the primary target's ID only; the targets of partner nodes are not in the list and
// so are not recognised here.
bool Resource::IsThisSPCofHAtarget(const std::string& targetID) {
  LUMIVANE_TRACE("cimple::Resource::IsThisSPCofHAtarget");
  return FirstWith(m_HADeviceAndTargetDescriptors, &LUMIVANE_HADeviceAndTargetDescriptor::PrimaryTargetID,
                   targetID) != m_HADeviceAndTargetDescriptors.end();
}

bool Resource::IsThisHAVolumeByName(const std::string& volumeName) {
  LUMIVANE_TRACE("cimple::Resource::IsThisHAVolumeByName");
  return FirstWith(m_HADeviceAndTargetDescriptors, &LUMIVANE_HADeviceAndTargetDescriptor::VolumeName,
                   volumeName) != m_HADeviceAndTargetDescriptors.end();
}

bool Resource::IsThisHAVolumeByDeviceID(const std::string& deviceID) {
  LUMIVANE_TRACE("cimple::Resource::IsThisHAVolumeByDeviceID");
  return FirstWith(m_HADeviceAndTargetDescriptors, &LUMIVANE_HADeviceAndTargetDescriptor::DeviceID, deviceID) !=
         m_HADeviceAndTargetDescriptors.end();
}

// Changes the flag in the list alone and sends nothing to the server. For an unknown device it
// returns false and leaves the list as it was.
bool Resource::ModifyHADeviceHiddenFlagByDeviceID(const std::string& deviceID, bool hidden) {
  LUMIVANE_TRACE("cimple::Resource::ModifyHADeviceHiddenFlagByDeviceID");
  const auto found =
      FirstWith(m_HADeviceAndTargetDescriptors, &LUMIVANE_HADeviceAndTargetDescriptor::DeviceID, deviceID);
  if (found == m_HADeviceAndTargetDescriptors.end()) return false;
  found->Hidden = hidden;
  return true;
}

// Returns 0 when found and 3 when the device has no descriptor. On 3 none of the outputs is
// written, so the caller must not read them; all four pointers must be valid, as they are
// dereferenced unchecked.
int Resource::GetHAPrimaryTargetParametersByHADeviceID(const std::string& deviceID, std::string* targetAlias,
                                                       std::string* targetName, std::string* targetID,
                                                       bool* hidden) {
  LUMIVANE_TRACE("cimple::Resource::GetHAPrimaryTargetParametersByHADeviceID");
  const auto found =
      FirstWith(m_HADeviceAndTargetDescriptors, &LUMIVANE_HADeviceAndTargetDescriptor::DeviceID, deviceID);
  if (found == m_HADeviceAndTargetDescriptors.end()) return 3;
  *targetAlias = found->PrimaryTargetAlias;
  *targetName = found->PrimaryTargetName;
  *targetID = found->PrimaryTargetID;
  *hidden = found->Hidden;
  return 0;
}

// The reverse lookup, from primary target ID to device ID, with the same 0 and 3 results and the
// output untouched on 3.
int Resource::GetHADeviceIDByTargetID(const std::string& targetID, std::string* deviceID) {
  const auto found =
      FirstWith(m_HADeviceAndTargetDescriptors, &LUMIVANE_HADeviceAndTargetDescriptor::PrimaryTargetID, targetID);
  if (found == m_HADeviceAndTargetDescriptors.end()) return 3;
  *deviceID = found->DeviceID;
  return 0;
}

// Appends to `partners` without clearing it. A device that is not found or not mirrored is no
// error: the result is true and nothing is added. After a failed COM call the result is false, but
// partners read before the failure stay in the vector.
bool Resource::GetHADevicePartners(const std::string& deviceID, std::vector<LUMIVANE_HAPartner>* partners) {
  // Remembered so that the end of the method closes only a connection opened here and leaves a
  // caller's connection up.
  const bool connectedBefore = IsServerConnected();
  bool result = true;
  if (!connectedBefore) ConnectToServer();
  if (!connectedBefore && !IsServerConnected()) {
    result = false;
  } else {
    // Catching the call error inside the method lets control reach the disconnect below. The COM
    // pointers are local to this block, so their references are released before the connection
    // goes.
    try {
      const com::Bstr id(deviceID);
      com::Ptr<IDevice> device;
      com::Call(m_LumivaneServer.get(), &ILumivaneServer::GetDeviceByID, id.get(), device.Out());
      com::Ptr<IHADevice> mirrored;
      if (device && device->QueryInterface(IID_IHADevice, mirrored.OutVoid()) == S_OK) {
        com::Ptr<IDevices> devices;
        com::Call(mirrored.get(), &IHADevice::get_Partners, devices.Out());
        LONG count = 0;
        com::Call(devices.get(), &IDevices::get_Count, &count);
        for (LONG i = 0; i < count; ++i) {
          com::Variant item;
          com::Call(devices.get(), &IDevices::Item, IndexVariant(i).get()[0], item.Out());
          // PartnerOf accepts null, so an item that is not an object still gives a record and the
          // number of records matches the count.
          partners->push_back(PartnerOf(item->vt == VT_DISPATCH ? item->pdispVal : nullptr));
        }
      }
    } catch (const com::CallError& error) {
      LogLine(0, kFacilityResource, "GetHADevicePartners: LumivaneX Error: %s", error.description().c_str());
      result = false;
    }
  }
  if (!connectedBefore) DisconnectFromServer();
  return result;
}

}  // namespace cimple
