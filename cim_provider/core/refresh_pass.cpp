// One refresh pass: the whole state of the configured storage server read through the
// automation library and handed, object by object, to the model operations of the resource.
// The pass only reads the server. It runs on the refresh thread under the write side of the
// refresh lock, on the model as ClearMemory(true) leaves it.

#include <new>
#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/automation_calls.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/server_device.h"
#include "cim_provider/core/trace.h"
#include "platform/com/ptr.h"
#include "provider_config/configuration_manager.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

constexpr uint64_t kBlockSize = 512;

// The steps of one pass over a connected server. Each step throws com::CallError when a call to
// the server fails; the steps' own failures make the pass's result false.
class RefreshPass {
 public:
  RefreshPass(Resource& resource, ILumivaneServer* server, std::string system)
      : m_resource(resource), m_server(server), m_system(std::move(system)) {}

  bool result() const { return m_result; }

  void AddStorageSystem() {
    if (!m_resource.AddStorageSystem(m_system)) {
      LogLine(0, kFacilityResource, "Failed to add Storage System '%s' to Resource.", m_system.c_str());
    }
  }

  void AddServerInterfaces() {
    com::Ptr<INetworkInterfaces> interfaces;
    com::Call(m_server, &ILumivaneServer::get_ActiveInterfaces, interfaces.Out());
    for (long i = 0; i < CountOf(interfaces.get()); ++i) {
      const auto interface = ItemOf<INetworkInterface>(interfaces.get(), i, IID_INetworkInterface);
      const std::string address = TextOf(interface.get(), &INetworkInterface::get_IPAddress);
      const std::string mask = TextOf(interface.get(), &INetworkInterface::get_SubnetMask);
      const std::string port = TextOf(interface.get(), &INetworkInterface::get_Port);
      if (!m_resource.AddTCPandIPProtocolEndpointsToStorageSystem(address, mask, port, m_system, true, nullptr)) {
        LogLine(0, kFacilityResource,
                "Failed to add TCPandIPProtocolEndpoints (IP: %s, Port: %s, Mask: %s) of Storage System '%s' to "
                "Resource.",
                address.c_str(), port.c_str(), mask.c_str(), m_system.c_str());
      }
    }
  }

  // The SPC of every target, except the target of a hidden mirrored device, and the descriptor
  // of every mirrored device on a target.
  void AddTargetsAndMirroredDevices() {
    com::Ptr<ITargets> targets = Targets();
    if (!targets) return;
    for (long t = 0; t < CountOf(targets.get()); ++t) {
      const auto target = ItemOf<ITarget>(targets.get(), t, IID_ITarget);
      const std::string name = TextOf(target.get(), &ITarget::get_Name);
      const std::string alias = TextOf(target.get(), &ITarget::get_Alias);
      const std::string id = TextOf(target.get(), &ITarget::get_Id);
      LogLine(2, kFacilityResource, "Adding HA Devices And Targets to the list ...");
      bool addTarget = true;
      com::Ptr<IDevices> devices;
      com::Call(target.get(), &ITarget::get_Devices, devices.Out());
      for (long d = 0; d < CountOf(devices.get()); ++d) {
        const auto read = ReadServerDevice(ItemOf<IDevice>(devices.get(), d, IID_IDevice).get());
        if (!read || !read->Usable() || read->poolName.empty() || read->type != LUMIVANE_HA_DEVICE) continue;
        m_resource.AddHADeviceAndTargetDescriptor(read->name, read->eui64, read->deviceID, read->file, name, id, alias,
                                                  read->hidden);
        if (read->hidden) addTarget = false;
      }
      if (addTarget && !m_resource.AddTargetToStorageSystem(alias, id, name, m_system, nullptr, nullptr)) {
        LogLine(0, kFacilityResource, "Failed to add iSCSINode (SPC) '%s' to Storage System '%s'.", name.c_str(),
                m_system.c_str());
      }
    }
  }

  // The volume of every device the provider made, with the unit and the partner endpoints of a
  // mirrored device that is not hidden, and the snapshots of an REZ device.
  void AddDevices() {
    LogLine(2, kFacilityResource, "Adding all devices on service to SMI-S cache ...");
    com::Ptr<IDevices> devices;
    com::Call(m_server, &ILumivaneServer::get_Devices, devices.Out());
    for (long d = 0; d < CountOf(devices.get()); ++d) {
      const auto device = ItemOf<IDevice>(devices.get(), d, IID_IDevice);
      const auto read = ReadServerDevice(device.get());
      if (!read || !read->Usable()) continue;
      if (read->poolName.empty()) {
        LogLine(1, kFacilityResource,
                "Skipping adding of Storage Volume (DeviceID = '%s', EUI64 = '%s') to Storage System '%s'. It is not "
                "allocated from SMI-S pool.",
                read->deviceID.c_str(), read->eui64.c_str(), m_system.c_str());
        continue;
      }
      Single_Instance<LUMIVANE_StorageVolume> volume;
      if (!m_resource.AddStorageVolume(read->name, read->eui64, read->file, m_system, read->deviceID, read->poolName,
                                       kBlockSize, read->size / kBlockSize, false, &volume, nullptr)) {
        LogLine(0, kFacilityResource, "Can't register Storage Volume '%s'", read->name.c_str());
        m_result = false;
        continue;
      }
      if (read->type == LUMIVANE_HA_DEVICE && !read->hidden) {
        AddMirroredDeviceMapping(device.get(), *read);
      } else if (read->type == LUMIVANE_HA_DEVICE) {
        LogLine(2, kFacilityResource, "HA Storage Volume (DeviceID = '%s') is HIDDEN.", read->deviceID.c_str());
      } else if (read->type == LUMIVANE_REZ_DEVICE) {
        if (const int registered = m_resource.RegisterAllVolumeSnapshots(volume.get(), device.get()); registered != 0) {
          LogLine(0, kFacilityResource, "Can't register all Storage Volume snapshots (res = %d).", registered);
          m_result = false;
        }
      }
    }
  }

  // The unit of every device on a target but the mirrored ones (their units came with their
  // volumes). No filter here: a device whose volume the model lacks fails with its line.
  void MapTargetDevices() {
    com::Ptr<ITargets> targets = Targets();
    if (!targets) return;
    for (long t = 0; t < CountOf(targets.get()); ++t) {
      const auto target = ItemOf<ITarget>(targets.get(), t, IID_ITarget);
      const std::string name = TextOf(target.get(), &ITarget::get_Name);
      com::Ptr<IDevices> devices;
      com::Call(target.get(), &ITarget::get_Devices, devices.Out());
      for (long d = 0; d < CountOf(devices.get()); ++d) {
        const auto device = ItemOf<IDevice>(devices.get(), d, IID_IDevice);
        const std::string typeText = TextOf(device.get(), &IDevice::get_DeviceType);
        LUMIVANE_FILE_TYPE fileType{};
        LUMIVANE_DEVICE_TYPE type = kUnknownDeviceType;
        if (!Resource::IsDeviceTypeSupported(typeText) || !ParseDeviceType(typeText, &fileType, &type) ||
            type == LUMIVANE_HA_DEVICE) {
          continue;
        }
        const std::string deviceID = TextOf(device.get(), &IDevice::get_DeviceId);
        const std::string lun = TextOf(device.get(), &IDevice::get_DeviceLUN);
        if (!m_resource.AddStorageVolumeToSPC(deviceID, name, lun, m_system)) {
          LogLine(0, kFacilityResource,
                  "Failed to add Storage Volume (DeviceID = '%s') to iSCSINode (SPC) '%s' of Storage System '%s'.",
                  deviceID.c_str(), name.c_str(), m_system.c_str());
        }
      }
    }
  }

  // A hardware ID and a privilege for every valid SMI-S rule whose target is an SPC of the model.
  void AddAccessRules() {
    LogLine(2, kFacilityResource,
            "Getting ACLRules from Lumivane server and add it to CIM model of Storage System...");
    com::Ptr<IACLRules> rules;
    com::Call(m_server, &ILumivaneServer::get_ACLRules, rules.Out());
    if (!rules) return;
    for (long r = 0; r < CountOf(rules.get()); ++r) {
      const auto rule = ItemOf<IACLRule>(rules.get(), r, IID_IACLRule);
      const std::string id = TextOf(rule.get(), &IACLRule::get_Id);
      const std::string name = TextOf(rule.get(), &IACLRule::get_Name);
      const std::string source = TextOf(rule.get(), &IACLRule::get_Source);
      const std::string destination = TextOf(rule.get(), &IACLRule::get_Destination);
      VARIANT_BOOL allow = VARIANT_FALSE;
      com::Call(rule.get(), &IACLRule::get_Allow, &allow);
      if (!Resource::ValidateACLRule(name, source, destination, allow != VARIANT_FALSE)) {
        LogLine(1, kFacilityResource, "Warning. ACLRule is not valid and will be ignored.");
        continue;
      }
      const Single_Instance<LUMIVANE_iSCSINode> spc = m_resource.GetSPCByNameAndSSName(destination, m_system);
      if (!spc) {
        LogLine(1, kFacilityResource,
                "Warning. Target concerned with ACLRule is not exist ('%s'). ACLRule will be ignored.",
                destination.c_str());
        continue;
      }
      Single_Instance<LUMIVANE_StorageHardwareID> hardwareID;
      if (!m_resource.CreateStorageHardwareID(m_system, nullptr, source, &hardwareID) || !hardwareID) {
        LogLine(1, kFacilityResource, "Warning. Failed to create CreateStorageHardwareID for Initiator IQN '%s'.",
                source.c_str());
        continue;
      }
      if (!m_resource.CreateAuthorizedPrivilege(spc.get(), hardwareID.get(), id)) {
        LogLine(1, kFacilityResource, "Warning. Failed to create CreateAuthorizedPrivilege for Target IQN '%s'.",
                destination.c_str());
      }
    }
  }

 private:
  // The server's targets, or null (the pass's result false) when it gives no list.
  com::Ptr<ITargets> Targets() {
    LogLine(2, kFacilityResource, "Getting list of Targets on Service ...");
    com::Ptr<ITargets> targets;
    com::Call(m_server, &ILumivaneServer::get_Targets, targets.Out());
    if (!targets) {
      LogLine(0, kFacilityResource, "Can't get Targets list from LumivaneX");
      m_result = false;
    }
    return targets;
  }

  // The unit of a mirrored device on the SPC of its own target, and one further endpoint of that
  // SPC per partner node, bound to the partner's channels. A device whose SPC the model lacks
  // makes the pass's result false; the partners' failures do not.
  void AddMirroredDeviceMapping(IDevice* device, const ServerDevice& read) {
    std::vector<LUMIVANE_HAPartner> partners;
    if (!m_resource.GetHADevicePartners(read.deviceID, &partners)) {
      LogLine(0, kFacilityResource, "Can't get HA partners list for HADevice '%s'", read.name.c_str());
      return;
    }
    const std::string targetName = TextOf(device, &IDevice::get_TargetName);
    const Single_Instance<LUMIVANE_iSCSINode> spc = m_resource.GetSPCByNameAndSSName(targetName, m_system);
    if (!spc) {
      LogLine(0, kFacilityResource, "Can't find SPC that associated with HA Storage Volume '%s'", read.name.c_str());
      m_result = false;
      return;
    }
    if (!m_resource.AddStorageVolumeToSPC(read.deviceID, spc->Name.value.str(), read.lun, m_system)) {
      LogLine(0, kFacilityResource,
              "Failed to add HA Storage Volume (DeviceID = '%s') to HA iSCSINode (SPC) '%s' of Storage System '%s'.",
              read.deviceID.c_str(), spc->Name.value.c_str(), m_system.c_str());
    }
    m_resource.AddHAiSCSIProtocolEndpointsToSPC(partners, spc.get(), false);
  }

  Resource& m_resource;
  ILumivaneServer* m_server;
  const std::string m_system;
  bool m_result = true;
};

}  // namespace

bool Resource::LoadDataFromLumivaneService() {
  LUMIVANE_TRACE("cimple::Resource::LoadDataFromLumivaneService");
  LogLine(2, kFacilityResource, "Start of update of Storage Systems statuses...");
  if (!ConnectToServer()) {
    LogLine(0, kFacilityResource, "Connection to Lumivane Service can't be established.");
    DisconnectFromServer();
    return false;
  }
  // The pass holds its own reference to the server object: a step that finds the connection
  // lost connects anew and, when it is done, releases the object the resource holds.
  com::Ptr<ILumivaneServer> server(m_LumivaneServer.get());
  RefreshPass pass(*this, server.get(), ConfigurationManager::GetInstance()->m_settings.host);
  bool completed = true;
  try {
    pass.AddStorageSystem();
    pass.AddServerInterfaces();
    pass.AddTargetsAndMirroredDevices();
    pass.AddDevices();
    pass.MapTargetDevices();
    pass.AddAccessRules();
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "LumivaneX Error: %s", error.description().c_str());
    completed = false;
  } catch (const std::bad_alloc&) {
    // The pass ends here, its connection closed below; the next period tries again.
    LogLine(0, kFacilityResource, "The update ran out of memory; it is tried again at the next refresh.");
    completed = false;
  }
  server.Reset();
  DisconnectFromServer();
  return completed && pass.result();
}

}  // namespace cimple
