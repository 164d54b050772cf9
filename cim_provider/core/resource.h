#pragma once

// The resource: the one process-wide object of the provider module, built while the module is
// loaded and destroyed when it is unloaded. It owns the instance model (one map per served class,
// the five single instances and the descriptors of mirrored devices), the connection objects of
// the automation library through which the storage server is reached, the refresh thread that
// rebuilds the model and the refresh lock that separates that rebuild from the CIM server's
// requests.
//
// Threads: the loader's thread constructs and destroys it, the refresh thread runs the passes,
// the CIM server's request threads read the maps. Whoever reads the maps holds m_RefreshLock for
// reading; whoever changes them, or talks to the server (the connection pointers are valid only
// between ConnectToServer and DisconnectFromServer), holds it for writing.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cim_provider/core/device_type.h"
#include "cim_provider/core/ha_device_records.h"
#include "cim_provider/core/partner_masking.h"
#include "cim_provider/core/installation_settings.h"
#include "cim_provider/core/refresh_lock.h"
#include "cim_provider/core/resource_maps.h"
#include "cim_provider/core/update_observer.h"
#include "cim_provider/core/model_helpers.h"
#include "platform/cim/framework/instance_map.h"
#include "platform/com/ptr.h"

#include "cim_provider/classes/schema/LUMIVANE_PhysicalPackage.h"
#include "cim_provider/classes/schema/LUMIVANE_Product.h"
#include "cim_provider/classes/schema/LUMIVANE_ProductPhysicalComponent.h"
#include "cim_provider/classes/schema/LUMIVANE_SMIAgentSoftware.h"
#include "cim_provider/classes/schema/LUMIVANE_SoftwareIdentity.h"

struct IDevice;
struct ILumivaneX;
struct ILumivaneServer;

namespace os {
class Event;
class Thread;
}  // namespace os

namespace cimple {

class Resource {
 public:
  // Opens the provider log, pauses for the installation's start-up pause, reads the provider
  // configuration, builds the static part of the model and starts the refresh thread, all while
  // holding the refresh lock for writing; it never connects to the server.
  Resource();
  // Stops the refresh thread (waiting for a pass in progress), then empties the model.
  ~Resource();
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  // Empties the model; with `keepStatic` the registered profiles and their associations, the
  // software associations and the hardware IDs stay. The caller holds the lock for writing.
  void ClearMemory(bool keepStatic);

  // Creates the automation objects and logs in to the configured storage server (CHAP unless
  // the configuration asks for a basic connection); true when the server reports itself
  // connected. Each call is followed by DisconnectFromServer on the same thread, also after a
  // failure, which balances the COM initialisation.
  bool ConnectToServer();
  void DisconnectFromServer();

  // Starts the refresh thread; false, with a line, when one runs already or none can be made.
  bool StartRefreshThread();
  // Tells the thread to stop, ends its pause at once and waits for a pass in progress to end;
  // false, with a line, when no thread runs.
  bool StopRefreshThread();
  // The host's stop before it unmaps the module: stops the refresh thread while no loader's
  // lock is held, which the thread may need; the destructor then finds it stopped.
  void StopBeforeUnload();

  // One refresh pass: connects, builds the model of the server's storage system, interfaces,
  // targets, devices, mirrored devices, snapshots, LUN mappings and SMI-S access rules on the
  // emptied model, and disconnects. The caller holds the lock for writing. False when the server
  // could not be reached, an automation call failed (what was built until then stays) or a part
  // of the model could not be built; the pass goes on past the last kind.
  bool LoadDataFromLumivaneService();

  // The registered profiles, subprofiles and their associations (the static part); true.
  bool InitServerProfile();
  // The two conformance associations of `system` to the Array profiles.
  void AssociateStorageSystemWithProfiles(const LUMIVANE_StorageSystem* system);
  // One LUMIVANE_ProfileSoftwareIdentity from the agent software to `profile` (a registered
  // profile or subprofile); true.
  bool AssociateAgentSoftwareWithProfile(const Instance* profile);

  // The storage system named `name` with its services, capabilities, client setting data,
  // Ethernet port and associations; true.
  bool AddStorageSystem(std::string name);
  void InitStorageSystemInstance(LUMIVANE_StorageSystem* system, const std::string& name);
  // Each builds its part for `system` and inserts it; false, with a line, for a null system.
  bool CreateStorageConfigurationService(const LUMIVANE_StorageSystem* system);
  bool CreateiSCSICapabilities(const LUMIVANE_StorageSystem* system);
  bool CreateiSCSIConfigurationService(const LUMIVANE_StorageSystem* system);
  bool CreateControllerConfigurationService(const LUMIVANE_StorageSystem* system);
  bool CreateStorageHardwareIDManagmentService(const LUMIVANE_StorageSystem* system);
  bool CreateProtocolControllerMaskingCapabilites(const LUMIVANE_StorageSystem* system);
  bool CreateStorageClientSettingData(const LUMIVANE_StorageSystem* system);
  bool CreateEthernetPort(const LUMIVANE_StorageSystem* system, const std::string& permanentAddress);
  bool AssociateStorageSystemWithSoftware(const LUMIVANE_StorageSystem* system);
  bool AssociateStorageSystemWithPhysicalPackage(const LUMIVANE_StorageSystem* system);
  // The single instances; true.
  bool CreateSMIAgentSoftware();
  bool CreateSoftwareIdentity();
  bool CreatePhysicalPackage();

  // Storage pools. The primordial pool of `system` (its total the sum of every pool
  // description's disk size) with its capabilities, default setting and associations; true,
  // with the model's pool in `primordial`.
  bool CreatePrimordialPool(const LUMIVANE_StorageSystem* system, LUMIVANE_DiskPrimordialPool** primordial);
  // One concrete pool per named pool description, allocated from `primordial`, with its sizes,
  // capabilities, default setting and associations; `concrete` gets the model's last pool
  // (null for none). False, with a line, when no pool description is configured.
  bool CreateConcretePools(const LUMIVANE_StorageSystem* system, const LUMIVANE_DiskPrimordialPool* primordial,
                           LUMIVANE_ConcretePool** concrete);
  // The size, and the free space, of the disk that holds the folder of the pool description at
  // `index` (its "path"), as the server's file browser reports them. Without a "path" the size
  // is left untouched and the result is true; false (size 0) when a call to the server failed,
  // and (the size untouched) when the free space's own connection failed. The total relies on
  // the caller's connection; the free space connects itself when the resource is not
  // connected, and refreshes the server object when it is.
  bool GetConcretePoolTotalManagedSpace(int index, uint64_t* size);
  bool GetConcretePoolRemainingManagedSpace(int index, uint64_t* size);
  // GetConcretePoolRemainingManagedSpace of the pool description named `name`; false, with a
  // line and `size` untouched, when no description has that name.
  bool GetConcretePoolRemainingManagedSpaceByName(const std::string& name, uint64_t* size);
  // A copy of the first concrete pool whose ResourceSubType is `name` (the pool description's
  // name); false and null when none is.
  bool GetConcretePoolByName(const std::string& name, Single_Instance<LUMIVANE_ConcretePool>* pool);
  // The device type of the pool description named `name` ("type"); kUnknownDeviceType, with a
  // line, when it has none or its text names no type.
  LUMIVANE_DEVICE_TYPE GetConcretePoolTypeByName(const std::string& name);
  // A copy of the default setting of the capabilities (through their SATC association), or
  // null with a line.
  Single_Instance<LUMIVANE_DiskPrimordialPoolSetting> GetDefSettingOfPrimPoolCap(
      const LUMIVANE_PrimordialPoolCapabilities* capabilities);
  Single_Instance<LUMIVANE_ConcretePoolSetting> GetDefSettingOfConcretePoolCap(
      const LUMIVANE_ConcretePoolStorageCapabilities* capabilities);
  // True for the device-type texts of the types the provider creates: "Image file",
  // "Du Plane", "REZ" and "LSFS Disk".
  static bool IsDeviceTypeSupported(const std::string& text);

  // Storage volumes. The volume of one server device with its setting, setting data, system
  // aggregation and pool association; false, with a line, when the storage system or the
  // concrete pool named is not in the model (nothing added), or when the pool association
  // fails (the rest stays). A volume already there with the same keys is a success that adds
  // nothing. `volume` (when given) gets a copy of the volume; `setting` (when given and the
  // volume is new) the model's setting.
  bool AddStorageVolume(const std::string& deviceName, const std::string& volumeName, const std::string& deviceFile,
                        const std::string& systemName, const std::string& deviceID, const std::string& poolName,
                        uint64_t blockSize, uint64_t numberOfBlocks, bool snapshot,
                        Single_Instance<LUMIVANE_StorageVolume>* volume, LUMIVANE_VolumeSetting** setting);
  void InitStorageVolumeInstance(LUMIVANE_StorageVolume* volume, const LUMIVANE_StorageSystem* system,
                                 const std::string& deviceName, const std::string& volumeName,
                                 const std::string& deviceFile, const std::string& deviceID, uint64_t blockSize,
                                 uint64_t numberOfBlocks);
  bool AssociateVolumeWithConcretePool(const LUMIVANE_StorageVolume* volume, uint64_t size,
                                       const std::string& systemName, const std::string& poolName);
  // Removes the volume with the keys of `volume` and its four companions: 0; 2 when the volume,
  // its aggregation or its pool association is missing, 1 when its pool, setting data or
  // setting is; nothing is removed then.
  int RemoveStorageVolume(const LUMIVANE_StorageVolume* volume);
  // The model's own instances (valid until the map changes), or null; each logs what it found.
  LUMIVANE_StorageSystem* GetStorageSystemByName(const std::string& name);
  // By Name, null also when more than one volume has the name (snapshot volumes share theirs).
  LUMIVANE_StorageVolume* GetStorageVolumeByName(const std::string& name);
  // The one volume named `name`: 0 with it; 3 when none is, 5 when more than one is (null then).
  int LookUpStorageVolumeByName(const std::string& name, LUMIVANE_StorageVolume** volume);
  LUMIVANE_StorageVolume* GetStorageVolumeByDeviceID(const std::string& deviceID);
  // The concrete pool that the volume named `volumeName` is allocated from (the association's
  // own copy), or null.
  LUMIVANE_ConcretePool* GetStoragePoolOfVolume(const std::string& volumeName);

  // Protocol controllers and endpoints. A TCP endpoint and an IP endpoint for one address and
  // port of the storage system, with their bindings, hosting and port implementation; `common`
  // marks the server's own interfaces. `tcp` (when given) gets a copy of the TCP endpoint.
  // False, with a line, when the storage system is not in the model.
  bool AddTCPandIPProtocolEndpointsToStorageSystem(const std::string& address, const std::string& subnetMask,
                                                   const std::string& port, const std::string& systemName,
                                                   bool common, Single_Instance<LUMIVANE_TCPProtocolEndpoint>* tcp);
  // Without an SPC (`spc` null or holding null) the SPC of the target with its aggregation, and
  // its iSCSI endpoint; with one, a further iSCSI endpoint of the target on that SPC. The
  // endpoint is bound to the `tcp` endpoints given, or, without a list, to every "COMMON" TCP
  // endpoint of the system. `spc` (when given) gets a copy of the SPC. False, with a line,
  // when the storage system is not in the model.
  bool AddTargetToStorageSystem(const std::string& alias, const std::string& targetID, const std::string& targetName,
                                const std::string& systemName,
                                const std::vector<Single_Instance<LUMIVANE_TCPProtocolEndpoint>>* tcp,
                                Single_Instance<LUMIVANE_iSCSINode>* spc);
  // The iSCSI endpoint of every partner (the first left out with `skipFirst`) on `spc`, bound to
  // the TCP endpoints of that partner's channels. False when any step failed; nothing is undone.
  bool AddHAiSCSIProtocolEndpointsToSPC(const std::vector<LUMIVANE_HAPartner>& partners,
                                        const LUMIVANE_iSCSINode* spc, bool skipFirst);
  // Removes the SPC with the keys of `spc`, its iSCSI endpoints and what ties them (the TCP and
  // IP endpoints and the units stay): 0; 2 at the first missing piece, earlier stages done.
  int RemoveTargetFromStorageSystem(const LUMIVANE_iSCSINode* spc);
  // A copy of the first SPC with that Name and SystemName, or null.
  Single_Instance<LUMIVANE_iSCSINode> GetSPCByNameAndSSName(const std::string& name, const std::string& systemName);

  // LUN mapping in the model. A unit of the volume with `deviceID` on the SPC named `spcName`
  // with the LUN text `lun`; false, with a line, when the system, SPC or volume is missing.
  bool AddStorageVolumeToSPC(const std::string& deviceID, const std::string& spcName, const std::string& lun,
                             const std::string& systemName);
  // Removes the unit of the volume named `volumeName` on the SPC with the keys of `spc`.
  bool RemoveStorageVolumeFromSPC(const std::string& volumeName, const LUMIVANE_iSCSINode* spc);
  // Unmaps every volume of `spc`: its unit, and for a volume that is no mirrored device its
  // device from the server target. 0; 1 at the first failure (those before stay unmapped; a
  // volume whose device the server kept on the target keeps its unit); 2 for no SPC.
  int RemoveAllStorageVolumesFromSPC(const LUMIVANE_iSCSINode* spc);
  // True when the SPC is in the model and no unit names it.
  bool IsTargetHasNoLUNs(const LUMIVANE_iSCSINode* spc);
  // A copy of the SPC of the first unit of the volume named `volumeName` of that system, or null.
  Single_Instance<LUMIVANE_iSCSINode> GetSPCByStorageVolumeName(const std::string& volumeName,
                                                                 const std::string& systemName);

  // Mirrored-device descriptors. Lookups take the first match in insertion order.
  void AddHADeviceAndTargetDescriptor(const std::string& deviceName, const std::string& volumeName,
                                      const std::string& deviceID, const std::string& deviceFile,
                                      const std::string& targetName, const std::string& targetID,
                                      const std::string& targetAlias, bool hidden);
  void ClearAllHADeviceAndTargetDescriptors();
  bool IsThisSPCofHAtarget(const std::string& targetID);
  bool IsThisHAVolumeByName(const std::string& volumeName);
  bool IsThisHAVolumeByDeviceID(const std::string& deviceID);
  // True when a descriptor with that device id was changed.
  bool ModifyHADeviceHiddenFlagByDeviceID(const std::string& deviceID, bool hidden);
  // 0 with the primary target's values; 3, outputs untouched, when no descriptor has the id.
  int GetHAPrimaryTargetParametersByHADeviceID(const std::string& deviceID, std::string* targetAlias,
                                               std::string* targetName, std::string* targetID, bool* hidden);
  int GetHADeviceIDByTargetID(const std::string& targetID, std::string* deviceID);
  // Appends the partner nodes of the mirrored device `deviceID`, as the server reports them, to
  // `partners`: true (nothing appended for a device that is not mirrored); false when the server
  // cannot be reached or a call fails (the records completed stay). Uses the resource's
  // connection when it is connected, else connects and disconnects itself.
  bool GetHADevicePartners(const std::string& deviceID, std::vector<LUMIVANE_HAPartner>* partners);
  // The mirrored device `deviceID`'s targets on its partner nodes, when the provider made the
  // device (its primary target is masked on this server): `change` on each (partner_masking.h)
  // through the logins of its pool's description. 0, also for a device the provider did not
  // make or that no descriptor names (nothing changed); 1 with a line naming the node and its
  // reason when a node cannot be reached or refuses. Opens and closes its own connection.
  int ChangeMaskedPartnerTargets(const std::string& deviceID, const char* what, const PartnerTargetChange& change);

  // Device creation on the server. In the concrete pool `poolName` (whose description gives
  // its "type", which must not be "Du Plane", and its folder "path"): the image or storage file
  // named `deviceName` of (blockSize * numberOfBlocks) bytes in whole MiB, then the device over
  // it, which the server keeps with the pool's name. 0 with the new device's file, name, id and
  // EUI-64 id in the outs; 6, nothing created, with those of the device of the pool whose file
  // has that base name already; 1 otherwise (the outs untouched, unless a late read failed;
  // a file made before a failed device creation stays).
  int CreateLumivaneDevice(std::string deviceName, uint64_t blockSize, uint64_t numberOfBlocks,
                           std::string systemName, std::string poolName, std::string* deviceFile,
                           std::string* deviceNameOut, std::string* deviceID, std::string* eui64ID);

  // A mirrored device in the concrete pool `poolName` of type "Du Plane", whose description
  // names the first node's folder "path" and the partner nodes (a second one always, a third
  // when all its parameters are given): one creation sent to the server the resource connects
  // to, which makes the image, device and target of every node. 0 with the first node's device
  // in the outs (file, name, id, EUI-64 id), its descriptor recorded and `partners` appended
  // with the first node's own target followed by the partner nodes; 1 when the system is not
  // in the model, the connection fails, a required parameter is missing or an ALUA flag is no
  // decimal integer (nothing sent then), or the creation or a later read fails (what the
  // server made stays). The creation masks the device's target on every node (masking_rules.h)
  // before the node's device exists, behind the rule that admits the mirror's partner links; a
  // target that cannot be masked fails the creation.
  int CreateLumivaneHADeviceWithTargets(std::string deviceName, uint64_t blockSize, uint64_t numberOfBlocks,
                                        std::string systemName, std::string poolName, std::string* deviceFile,
                                        std::string* deviceNameOut, std::string* deviceID, std::string* eui64ID,
                                        std::vector<LUMIVANE_HAPartner>* partners);

  // Deletes the server device `deviceID` of a volume of the system `systemName` in the model,
  // with its stored and service data; for a mirrored device first its primary target (its own
  // connection; kept while its SPC in the model exposes other volumes), then its partners'
  // targets, devices and data. 0 when the server removed the device or no longer lists it; 1
  // when the system or the volume is not in the model or the volume is a snapshot (nothing
  // sent), the connection fails or the server still lists the device after a failed call; the
  // primary target's lookup or removal result when that failed (the device stays). The model is
  // left to the caller.
  int DeleteLumivaneDevice(std::string systemName, std::string deviceID);

  // Targets and LUN mapping on the server; each opens and closes its own connection, except the
  // hidden flag, which reuses a connection that is open. Results: 0 success, 1 failure.
  // A new target with the alias (not clustered, named by the automation library), masked
  // (masking_rules.h): 0 with its name and id; 6 with those of the target that has the alias
  // already, left as it is; 1, outputs untouched (also for an empty alias, with nothing sent,
  // and for a target that could not be masked, removed again).
  int CreateLumivaneTarget(std::string alias, std::string systemName, std::string* targetName,
                           std::string* targetID);
  // Removes the target named `name` (with `direct` false: the Name of an SPC of the system in
  // the model): 0 when the server removed it or no longer lists it; 4 when it failed and the
  // server still lists the target or cannot say; 1 when the model check or the connection fails.
  int DeleteLumivaneTarget(std::string name, std::string systemName, bool direct);
  // Maps (unmaps) the device of the volume named `volumeName` to (from) the target of the SPC
  // named `spcName`; 5, with nothing sent, when more than one volume has that Name.
  int AddDeviceToTarget(std::string volumeName, std::string spcName, std::string systemName);
  int RemoveDeviceFromTarget(std::string volumeName, std::string spcName, std::string systemName);
  // Sets the SMI-S hidden flag of the mirrored device on the server, then of its descriptor: 0;
  // 1 when the server refused it or cannot be reached (the descriptor keeps its flag), or when
  // no descriptor has the id. By target id: 3, with nothing sent, when no descriptor names the
  // target.
  int SetHideFlagOfHADeviceByDeviceID(std::string deviceID, bool hidden);
  int SetHideFlagOfHADeviceByTargetID(std::string targetID, bool hidden);

  // Hardware IDs, privileges and access rules: the masking model of which initiator may reach
  // which SPC, kept in step with the server's "SMI-S" access rules and the targets' connection
  // modes. Model operations never throw; they log and answer false (or true where nothing was
  // left to do).
  // The system's hardware ID of `storageID` (the initiator's iSCSI name), made unless the model
  // holds one with that StorageID already, with its dependency on the system's management
  // service and its client setting data (`setting`, or the model's first one when null). False
  // when the model has no client setting or no management service for the system (nothing is
  // made then).
  // `hardwareID` (when given) gets a copy.
  bool CreateStorageHardwareID(const std::string& systemName, const LUMIVANE_StorageClientSettingData* setting,
                               const std::string& storageID, Single_Instance<LUMIVANE_StorageHardwareID>* hardwareID);
  // Removes the hardware ID with `instanceID`, its dependency and its client setting data: true,
  // also when the model has no such hardware ID; false, changing nothing, while a privilege uses
  // its StorageID or when the system has no management service.
  bool DeleteStorageHardwareID(const std::string& systemName, const std::string& instanceID);
  // The privilege of `hardwareID` on `spc` for the server rule `ruleID` with its subject and
  // target; true also when any privilege of that initiator on an SPC of that Name exists (nothing
  // made); false for a null argument.
  bool CreateAuthorizedPrivilege(const LUMIVANE_iSCSINode* spc, const LUMIVANE_StorageHardwareID* hardwareID,
                                 const std::string& ruleID);
  // Removes the privilege of the initiator `storageID` on `spc` with its subject and target:
  // true, with the hardware ID's InstanceID and the server rule id (the text after the privilege
  // InstanceID's last ":ACLID:") in the outs; true with the outs untouched when there is none;
  // false for no SPC.
  bool DeleteAuthorizedPrivilege(const LUMIVANE_iSCSINode* spc, const std::string& storageID,
                                 std::string* hardwareInstanceID, std::string* ruleID);
  // Server rules; each opens and closes its own connection. The allow rule "SMI-S_<initiator>_
  // <alias>" from `initiator` to the target `targetName`, before the target's masking rule: 0
  // with its id; 6 (id empty) when a rule of that name exists; 1 otherwise.
  int AddLumivaneACL_Allow_Initiator_On_Target(const std::string& targetName, const std::string& targetAlias,
                                               const std::string& initiator, const std::string& systemName,
                                               std::string* ruleID);
  // Removes the server rule `ruleID`: 0, or 1.
  int RemoveLumivaneACL(const std::string& ruleID);
  // Sets the target of `spc` to single (not clustered) or multiple (clustered) connections: 0,
  // or 1.
  int SetTargetSingleConnectionMode(const LUMIVANE_iSCSINode* spc);
  int SetTargetMuliConnectionMode(const LUMIVANE_iSCSINode* spc);
  // How many privileges target an SPC of the Name and SystemName of `spc`; 0 for none.
  unsigned GetCountOfAuthorizedTargetForNode(const LUMIVANE_iSCSINode* spc);
  // Whether a server rule is one the model takes: named "SMI-S..." (case-sensitive), one source,
  // one destination (no "|" list) and allowing.
  static bool ValidateACLRule(const std::string& name, const std::string& source, const std::string& destination,
                              bool allow);
  // Removes every privilege on `spc`, with the hardware IDs no other privilege uses and the
  // server rules they stand for; failures are logged and the rest goes on. False for no SPC.
  bool DeleteAllAuthorizedPrivilegeOfSPC(const LUMIVANE_iSCSINode* spc);
  // The progress line of a privilege found for the hardware ID of `storageID`.
  static void LogPrivilegeFound(const std::string& storageID, const std::string& hardwareInstanceID);
  // A copy of the management service of the system named `systemName`, or null.
  Single_Instance<LUMIVANE_StorageHardwareIDManagementService> GetHardwareIDManagementServiceBySSName(
      const std::string& systemName);

  // Snapshots: each a storage volume of its own in its source's pool, tied to the source by a
  // LUMIVANE_StorageSynchronized. The caller holds the lock for writing.
  // Takes a snapshot of `volume` on the server and waits (at most 8 polls a second apart) until
  // the device's last snapshot id moves past the one before the command (a device without one
  // counts as 0). 0 with the new snapshot's id; 1 (id 0) when the server cannot be reached, the
  // id cannot be read or does not move in time; 3 when the volume is not in the model.
  int InitiateVolumeSnapshot(const LUMIVANE_StorageVolume* volume, uint32_t* snapshotID);
  // The device's last snapshot id ("LastSessionId", else "LastSnapshotId"): true when read, or
  // when the server is not connected (the id untouched); false for a missing or 0 value or a
  // failed call. Uses the resource's connection when it is open.
  bool GetDeviceLastSnapshotID(const LUMIVANE_StorageVolume* volume, uint32_t* snapshotID);
  // The snapshot `snapshotID` of `volume` as a volume named `volumeName` with its
  // synchronisation: 0, with copies in the outs given (nulled first); 1 when the snapshot volume
  // cannot be built (a volume with its keys exists); 3 when the volume or its pool is missing; 5
  // when the volume's Name is shared by other volumes (its pool cannot be told).
  int RegisterVolumeSnapshot(const LUMIVANE_StorageVolume* volume, uint32_t snapshotID, const std::string& volumeName,
                             Single_Instance<LUMIVANE_StorageVolume>* snapshot,
                             Single_Instance<LUMIVANE_StorageSynchronized>* synchronized);
  // Registers every snapshot the server's REZ plug-in lists for `device`: 0, or the result of the
  // first registration that failed (those before stay). Throws com::CallError when a call fails
  // after the plug-in was had.
  int RegisterAllVolumeSnapshots(const LUMIVANE_StorageVolume* volume, IDevice* device);

  // Whether the CIM server may unload the module: not while any indication handler is set.
  void UpdateUnloadPermission();

  RefreshLock m_RefreshLock;
  LUMIVANE_UpdateObserver m_UpdateObserver;

#define LUMIVANE_DECLARE_MAP(Class, member, kind) \
  ResourceMapOf<Class, kind>::type member = ResourceMapOf<Class, kind>::Make(&m_UpdateObserver);
  LUMIVANE_RESOURCE_MAPS(LUMIVANE_DECLARE_MAP)
#undef LUMIVANE_DECLARE_MAP

  Single_Instance<LUMIVANE_SMIAgentSoftware> m_SMIAgentSoftware;
  Single_Instance<LUMIVANE_SoftwareIdentity> m_SoftwareIdentity;
  Single_Instance<LUMIVANE_PhysicalPackage> m_PhysicalPackage;
  Single_Instance<LUMIVANE_Product> m_Product;
  Single_Instance<LUMIVANE_ProductPhysicalComponent> m_ProductPhysicalComponent;

  // The mirrored devices of the last pass and those created since, in insertion order.
  std::vector<LUMIVANE_HADeviceAndTargetDescriptor> m_HADeviceAndTargetDescriptors;

 private:
  // GetStorageSystemByName, with the error line when the model lacks the system.
  LUMIVANE_StorageSystem* RegisteredStorageSystem(const std::string& name);
  // Whether the server object exists and reports itself connected; false for a failed call.
  bool IsServerConnected();
  // ExecuteCommand(LUMIVANE_COMMAND, `command`) with a new bag of `parameters`, in order;
  // throws com::CallError.
  void ExecuteServerCommand(const char* command,
                            const std::vector<std::pair<const char*, std::string>>& parameters);
  // "setTargetClustered" for the target of `spc`: 0, or 1 (also for no SPC).
  int SetTargetClustered(const LUMIVANE_iSCSINode* spc, bool clustered);
  // The mapping and the unmapping: `command` for the device of the volume and the SPC's target.
  int ChangeTargetDevices(const char* command, const std::string& volumeName, const std::string& spcName,
                          const std::string& systemName);

  // How a device's last snapshot id was read.
  enum class LastSnapshotRead { kRead, kMissing, kZero, kNotConnected, kFailed };
  // GetDeviceLastSnapshotID without its lines for a missing or 0 value.
  LastSnapshotRead ReadDeviceLastSnapshotID(const LUMIVANE_StorageVolume* volume, uint32_t* snapshotID);

  uint32_t RefreshThread();
  // The pause between passes; ends early, with true, when the thread is told to stop.
  bool PauseBetweenPasses();

  com::Ptr<ILumivaneX> m_LumivaneX;
  com::Ptr<ILumivaneServer> m_LumivaneServer;
  std::unique_ptr<os::Thread> m_RefreshThreadHandle;  // null: no thread
  std::unique_ptr<os::Event> m_StopRefresh;
  AtomicCounter m_continue_refresh_thread;
  InstallationSettings m_Settings;
  bool m_StoppedBeforeUnload = false;
};

// The module's one resource.
Resource& GlobalResource();

// Opens the provider log under %PEGASUS_HOME%/logs/ and makes it the active log at level 3.
void InitializeLogger();

}  // namespace cimple
