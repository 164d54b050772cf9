// CLumivaneServer, the server object: the library's handle on one storage server. The root
// object makes it for an address and a port; a script sets the credentials, connects, and reads
// the server's targets, devices, permissions, interfaces, access rules, plug-ins and pools from
// the caches that each refresh fills. Server objects of one server share one login through the
// process-wide server table. Every command goes through the control-protocol client on the main
// connection of the object's identity.
//
// Apartment-threaded: one thread calls an object at a time; it takes no lock of its own.
// Failures follow the library's convention: the code's text, a line feed and the detail as COM
// error information (source the LumivaneServer coclass) and 0x80040000 OR the code.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/acl_rules.h"
#include "automation/model/records/device.h"
#include "automation/model/records/network_interface.h"
#include "automation/model/records/permission.h"
#include "automation/model/records/target.h"
#include "automation/model/servers/lv_host_id.h"
#include "automation/objects/collections/collection.h"
#include "automation/objects/collections/object_collection.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/com/bstr.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"

class CLVResponse;

namespace lumivanex {

class CAuthentificationInfo;
class CACLRule;
class CFileBrowser;
class CParameters;
class IServerPerformanceReader;
class LVPlugin;

class CLumivaneServer : public com::ObjectRoot,
                        public com::DispatchImpl<ILumivaneServer>,
                        public com::SupportErrorInfoImpl<ILumivaneServer>,
                        public ObjectError {
 public:
  using Interfaces = com::InterfaceList<ILumivaneServer, ISupportErrorInfo>;
  static constexpr bool kAggregatable = false;
  // Ports run from 0 to this.
  static constexpr LONG kHighestPort = 65535;

  CLumivaneServer();
  ~CLumivaneServer();
  // Makes the sub-objects; the first that cannot be made ends the creation with its result.
  HRESULT FinalConstruct();
  // Disconnects a connected object, lets go of the sub-objects and of the server-table entry.
  void FinalRelease();

  // For the root object: the address, the port and the identity (already entered in the
  // server table) the object is made for.
  void SetCreatedFor(BSTR ip, LONG port, const LVHostID& hostId);
  const LVHostID& hostId() const { return hostId_; }

  // Properties. IP and Port need no login. A change of either while the object is not connected
  // moves the object's identity (and its server-table entry) to the new address at once, so
  // that the login and every later command go to that one server; a change while connected
  // takes effect at Disconnect. Port accepts 0 to 65535 (else code 2).
  HRESULT get_IP(BSTR* pVal) override;
  HRESULT put_IP(BSTR value) override;
  HRESULT get_Port(LONG* pVal) override;
  HRESULT put_Port(LONG value) override;
  HRESULT get_AuthentificationInfo(IAuthentificationInfo** pVal) override;
  // Whether the server still answers a probe; a server that does not ends the login of every
  // object of the identity (user count 0, log-off).
  HRESULT get_Connected(VARIANT_BOOL* pVal) override;
  HRESULT get_ServerInformation(BSTR* pVal) override;

  // The collections the last refresh filled (never refreshed here); all but StoragePools need
  // the login (code 4).
  HRESULT get_Targets(ITargets** pVal) override;
  HRESULT get_Devices(IDevices** pVal) override;
  HRESULT get_CHAPPermissions(IPermissions** pVal) override;
  HRESULT get_ActiveInterfaces(INetworkInterfaces** pVal) override;
  HRESULT get_ACLRules(IACLRules** pVal) override;
  HRESULT get_ACLDefaultRule(IACLRule** pVal) override;
  HRESULT get_StoragePools(ICollection** pVal) override;

  // Logs in: plain or CHAP as the credentials' IsChap says; joins the login of another object
  // of the same server when the credentials are the same (code 3 otherwise, nothing sent).
  // Refreshes after a successful login. Codes: 5 (empty address, no service, refused login),
  // 11 (already connected).
  HRESULT Connect() override;
  // Leaves the login; the last object of the server logs off. Code 4 without a login.
  HRESULT Disconnect() override;
  // Refills every cache and collection; S_OK whatever the single steps give. Code 4 without a
  // login.
  HRESULT Refresh() override;

  // Files, devices and targets. Every member but ExecuteCommand needs the login (code 4). A
  // bag must be one of this library's Parameters objects (E_INVALIDARG otherwise); a bag whose
  // names or values cannot stand in a command line is refused with code 6 before anything is
  // sent. The caller's bag is changed in place (parameters added or removed, command named).
  //
  // An image (0), REZ (1), mirrored (2), tape-library header (3) or log-structured storage (4)
  // file through the creator of the file type (code 8 without one).
  HRESULT CreateFile(BSTR Path, BSTR Name, LUMIVANE_FILE_TYPE fileType, IParameters* builder) override;
  // A device through the creator of its type, named with the type's prefix and the next free
  // number; 106 sends the bag as a raw "add" line for the bag's "plugin". The new device object.
  HRESULT CreateDevice(BSTR Path, BSTR Name, LUMIVANE_DEVICE_TYPE fileType, IParameters* builder,
                       IDevice** retVal) override;
  // A target named TargetName, or "<naming authority>:<address>-<alias>", holding the bag's
  // "DeviceName" devices; the new target object after a refresh (null when not found).
  HRESULT CreateTarget(BSTR targetAlias, BSTR TargetName, IParameters* builder, ITarget** retVal) override;
  // Type 0 a command (named commandName when given), type 1 a control request to the bag's
  // "sendTo"; any other type sends nothing.
  HRESULT ExecuteCommand(LUMIVANE_COMMAND_TYPE cmdType, BSTR commandName, IParameters* builder) override;
  // Deletes an image (100) or REZ (102) file; any other type is refused with code 6.
  HRESULT RemoveFile(BSTR Path, LUMIVANE_DEVICE_TYPE DeviceType) override;
  HRESULT RemoveDevice(BSTR DeviceId, VARIANT_BOOL forceRemove) override;
  HRESULT RemoveTarget(BSTR TargetName, VARIANT_BOOL forceRemove) override;
  // Detaches the device from its target, removes it with the bag's further parameters, then
  // removes its underlying storage device.
  HRESULT RemoveDeviceEx(BSTR DeviceId, VARIANT_BOOL forceRemove, IParameters* params) override;

  // Lookups and plug-ins. All but GetDeviceID need the login (code 4); they answer from the last
  // refresh, except GetInitiators, which asks the server.
  //
  // The file browser, pointed at this server.
  HRESULT get_FileBrowser(IFileBrowser** pVal) override;
  // The initiators with sessions on the target, in the server object's one initiator collection
  // (refilled by every call). Code 5: an empty id, "Connection lost", the refusal's detail.
  HRESULT GetInitiators(BSTR TargetId, IInitiators** pVal) override;
  // The cached device's id by its name (code 5 "Device name is empty" / "Device does not exist").
  HRESULT GetDeviceID(BSTR deviceName, BSTR* DeviceId) override;
  // The object of the cached device with that id (code 12 without one).
  HRESULT GetDeviceByID(BSTR DeviceId, IDevice** pVal) override;
  // The REZ plug-in's object for 201, the tape-library plug-in's for 203; any other value
  // code 8.
  HRESULT GetPlugin(LUMIVANE_PLUGIN_ID pluginID, IPlugin** pVal) override;
  // The modal file browser dialog on the image folders of plug-in 200 or 202 ("Vorlanset") or
  // 201 ("REZ"), read from the server or, when one is given, from `eventsCallback` (then also
  // without the login). The chosen path, and whether the user cancelled (a null path then).
  // Codes: 8 for another plug-in, the dialog's own code when it ended for a failure, 5 when no
  // dialog can be shown.
  HRESULT ShowFileBrowser(LUMIVANE_PLUGIN_ID pluginID, IFileBrowserEvents* eventsCallback, VARIANT_BOOL* pCancelled,
                          BSTR* pFullPath) override;

  // CHAP permissions and access rules. All need the login (code 4); each refreshes the object
  // before it decides and again after the server accepted. Secrets never reach the log.
  //
  // A permission of the target (server-wide for an empty TargetName) with secrets of 12 to 16
  // characters and a CHAP name no other permission uses (ignoring case); code 5 with the
  // refusal's text.
  HRESULT AddCHAP(BSTR TargetName, BSTR localName, BSTR localSecret, BSTR peerName, BSTR peerSecret) override;
  // The permission of that CHAP name among the target's (the server-wide ones for an empty
  // TargetName).
  HRESULT RemoveCHAP(BSTR permissionName, BSTR TargetName, VARIANT_BOOL forceRemove) override;
  // Appends a rule; codes 14 to 18 for an empty name, no source, destination or interface, a name
  // in use, an invalid destination IQN or interface address. The new rule's object, or null
  // when the server's list shows no rule of exactly that name.
  HRESULT AddACLRule(BSTR ruleName, BSTR Source, BSTR Destination, BSTR Interface, VARIANT_BOOL Allow,
                     IACLRule** retVal) override;
  // Removed only when the server's reply is OK with no description.
  HRESULT RemoveACLRule(BSTR ruleID) override;

  // Option parameters and performance. All need the login (code 4); code 5 with
  // "Connection lost", and code 6 for a value the command line cannot carry (nothing sent).
  //
  // The value of the server's option `paramName` (a null text when the reply has no Value);
  // code 5 "Parameter name is empty" or "Unable to get value of the server parameter." and the
  // reply's description.
  HRESULT GetServerParameter(BSTR paramName, BSTR* paramValue) override;
  // Sets the option (a null value is the empty text); code 5 as for the get, with "Unable to
  // Set value of the server parameter.".
  HRESULT SetServerParameter(BSTR paramName, BSTR paramValue) override;
  // The samples of the server, of a cached target or of a cached device for the last hour (0)
  // or the last day (any other interval), counter type CPU and RAM (0, the server only),
  // bandwidth (1: operations cleared) or operations (2: bandwidths cleared), in the order the
  // server sent them. Code 5 with the checks' texts (nothing sent), the server's refusal
  // ("%d %s. %s"), or a reply whose header announces what it cannot hold.
  HRESULT QueryServerPerformanceData(LV_PERFORMANCE_COUNTER_TYPE counterType, LV_PERFORMANCE_TIME_INTERVAL timeInterval,
                                     IPerformanceRecords** pVal) override;
  HRESULT QueryTargetPerformanceData(LV_PERFORMANCE_COUNTER_TYPE counterType, BSTR TargetName,
                                     LV_PERFORMANCE_TIME_INTERVAL timeInterval, IPerformanceRecords** pVal) override;
  HRESULT QueryDevicePerformanceData(LV_PERFORMANCE_COUNTER_TYPE counterType, BSTR deviceName,
                                     LV_PERFORMANCE_TIME_INTERVAL timeInterval, IPerformanceRecords** pVal) override;

  // The server's own command work, for its members and its creators.
  //
  // Sends the bag's command into `reply`: S_OK for an OK reply; code 6 for a bag that cannot be
  // sent, code 5 with "Connection lost" or the reply's detail otherwise. Leaves the error state
  // as it is on success.
  HRESULT ExecuteCommand(CParameters& bag, CLVResponse& reply);
  // The object of the device a creation command made, by its type; S_OK with a null object when
  // the device cannot be found.
  HRESULT CreateDeviceObject(LUMIVANE_DEVICE_TYPE type, CLVResponse& reply, IDevice** out);
  // `prefix` and one more than the largest number after it among the server's devices.
  HRESULT GenerateDeviceID(const std::string& prefix, std::string* name);
  // 30 lower-case hexadecimal digits of a new UUID.
  static std::string GenerateDeviceSerialID();
  void SetHostID(const LVHostID& hostId) { hostId_ = hostId; }
  HRESULT SetTargetClustered(CParameters& bag);
  // CreateTarget's work: a new target (`redefine` false; the server refuses a name in use), or
  // the new definition of the target the server has of that name (its alias, devices and
  // connection mode).
  HRESULT DefineTarget(BSTR targetAlias, BSTR TargetName, IParameters* builder, bool redefine, ITarget** retVal);
  HRESULT Remove(CParameters& bag);
  SharedPtr<Device> LookupDeviceByID(const std::string& deviceId) const;
  // The IQN naming authority of generated target names: the library's setting
  // "IqnNamingAuthority" (HKLM Software\Lumivane\LumivaneX), else the project's.
  static std::string IqnNamingAuthority();
  // The reply time-out of the library's commands, in receive attempts of at most one second:
  // the DWORD "ReplyTimeout" (HKLM Software\Lumivane\LumivaneX) when set and not 0, else 0
  // (the client's own, 600).
  static int ReplyTimeoutSetting();

  // Lookups over the caches, for the server's other work.
  SharedPtr<Target> GetTarget(const std::string& name) const;
  void RemoveAllTargetsPermissions();
  // Global permissions, by CHAP local name ignoring case.
  bool IsPermissionExists(const std::string& name) const;
  SharedPtr<Permission> LookupPermission(const std::string& name) const;
  // A permission of that local name on any cached target.
  bool IsTargetPermissionExists(const std::string& name) const;
  void RegisterPermission(const SharedPtr<Permission>& permission);
  SharedPtr<ACLRules> GetACLRules() const { return aclRuleCache_; }
  // The plug-in object filed under a file or device type; empty when none is.
  SharedPtr<LVPlugin> GetPlugin(int32_t key) const;
  bool IsPluginAvailable(const std::string& name) const { return availablePlugins_.count(name) != 0; }

 private:
  using Permissions = std::vector<SharedPtr<Permission>>;

  // What a target's or device's performance query refuses with, in the order it checks.
  struct SourceRefusals {
    const char* emptyName;
    const char* notFound;    // the name is not cached
    const char* unsupported; // the CPU and RAM counters
  };
  HRESULT QueryNamedSource(LV_PERFORMANCE_COUNTER_TYPE counterType, const std::string& name, bool cached,
                           const SourceRefusals& refusals, LV_PERFORMANCE_TIME_INTERVAL timeInterval,
                           IPerformanceRecords** pVal);
  // The performance queries' common steps for the source `id`, and their collection.
  HRESULT QueryPerformance(LV_PERFORMANCE_COUNTER_TYPE counterType, const std::string& id,
                           LV_PERFORMANCE_TIME_INTERVAL timeInterval, IPerformanceRecords** pVal);
  HRESULT BuildPerformanceRecords(const IServerPerformanceReader& reader, LV_PERFORMANCE_COUNTER_TYPE counterType,
                                  IPerformanceRecords** pVal);
  // The failure step: the code's text, a line feed and `detail`; 0x80040000 OR code.
  HRESULT ReportServerError(LONG code, const std::string& detail = "");
  // The caller's bag behind `builder`; null (and E_INVALIDARG in `*hr`) for a null bag or one
  // that is not this library's.
  CParameters* BagOf(IParameters* builder, HRESULT* hr);
  // Code 6 with the reason when `bag` cannot be sent; S_OK otherwise.
  HRESULT RefuseUnsendable(const CParameters& bag);
  // "remove" of `deviceID` with the force flag into a new bag.
  HRESULT RemoveCommand(const std::string& deviceId, VARIANT_BOOL force, com::Ptr<com::Instance<CParameters>>* bag);
  // The collection getters' frame: login required, then `object` handed out as I.
  template <class I, class T>
  HRESULT LoggedInHandOut(const com::Ptr<T>& object, I** pVal);
  // Moves the identity to the current IP and Port (not while connected).
  void FollowAddress();
  // The probe of get_Connected; updates `connected_` and, for a lost server, the identity's
  // entry.
  bool ProbeConnection();
  // The log-off of the identity's login and its entry's reset to not connected.
  void EndSharedLogin();

  // The refresh steps, in the order Refresh runs them.
  void InitiateRefreshTargets();
  void InitiateRefreshDevices();
  HRESULT InitiateRefreshPermissions();
  HRESULT InitiateRefreshActiveInterfaces();
  HRESULT InitiateRefreshACLRules();
  void UpdateTargetsCollection();
  void UpdatePermissionsCollection();
  void UpdateActiveInterfacesCollection();
  void UpdateACLRulesInfo();
  void UpdatePluginsInfo();
  HRESULT InitiateRefreshStoragePools();
  // The reply parsers.
  void UpdateTargetsInfo(const std::string& body);
  void UpdateDevicesInfo(const std::string& body);
  void UpdatePermissions(const std::string& body);
  void UpdateActiveInterfaces(const std::string& body);
  void UpdateStoragePools(const std::string& body);
  void FilePlugin(const SharedPtr<LVPlugin>& plugin, std::initializer_list<int32_t> keys);

  com::Ptr<com::Instance<CAuthentificationInfo>> authInfo_;
  com::Ptr<com::Instance<CFileBrowser>> fileBrowser_;
  com::Bstr ipAddress_;
  LONG port_ = 0;
  LVHostID hostId_;
  bool registered_ = false;  // hostId_ holds an entry of the server table
  std::string serverInformation_;
  bool connected_ = false;
  com::Ptr<com::Instance<CTargets>> targets_;
  com::Ptr<com::Instance<CDevices>> devices_;
  com::Ptr<com::Instance<CPermissions>> chapPermissions_;
  com::Ptr<com::Instance<CNetworkInterfaces>> activeInterfaces_;
  com::Ptr<com::Instance<CACLRules>> aclRules_;
  com::Ptr<com::Instance<CInitiators>> initiators_;
  com::Ptr<com::Instance<CCollection>> storagePools_;
  std::map<std::string, SharedPtr<Target>> targetCache_;
  std::map<std::string, SharedPtr<Device>> deviceCache_;
  std::map<int32_t, SharedPtr<LVPlugin>> pluginTable_;
  std::map<std::string, int32_t> availablePlugins_;
  SharedPtr<Permissions> permissionCache_;
  std::vector<SharedPtr<LumivaneNetworkInterface>> interfaceCache_;
  SharedPtr<ACLRules> aclRuleCache_;
  com::Ptr<com::Instance<CACLRule>> defaultAclRule_;
};

}  // namespace lumivanex
