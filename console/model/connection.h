#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "console/model/acl_rules.h"
#include "console/model/advanced_server_options.h"
#include "console/model/device.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "console/model/events/rules/server_event_rules.h"
#include "console/model/iconnection.h"
#include "console/model/isns_server_descriptor.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/permission.h"
#include "console/model/reply_records.h"
#include "console/model/saved_secret.h"
#include "console/model/server_authentication.h"
#include "console/model/server_control_interface.h"
#include "console/model/server_events.h"
#include "console/model/server_network_interfaces.h"
#include "console/model/target.h"
#include "console/model/targets_by_name.h"
#include "console/model/vsa_server.h"
#include "control_client/logs/logs_info.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/persistence.h"

namespace xml {
class XmlElement;
}

// Everything the console knows of one managed storage server: its identity, how to log in to it
// (the authentication record and the saved last login), whether the console connects to it at
// start, its product (from the identification text), and the lists that the controller fills
// from the server's replies. Persistent connections are kept in the configuration file as
// "connection" elements. Every list and part is held through SharedPtr and handed out as a copy
// of it. The target, device and permission lists are replaced whole, never changed in place,
// under the connection store's lock (ConnectionsStorageLock), so a holder keeps a list that
// stays as it was while a worker refreshes the server; the other parts are refilled in place.
//
// The last login password is clear in memory and sealed in the file (SavedSecret); it never
// reaches a log. Apart from the three lists' slots a connection takes no lock: the controller
// serialises the work on one connection.
class Connection : public IPersistItem, public IConnection, public ISerializable {
 public:
  using Targets = std::vector<SharedPtr<Target>>;
  using Devices = std::vector<SharedPtr<Device>>;
  using Permissions = std::vector<SharedPtr<Permission>>;
  using ISNSServers = iSNSServers;
  using ExpFeatures = std::vector<SharedPtr<ExpFeatureDescr>>;
  using NumaNodes = std::vector<SharedPtr<NumaNodeDescr>>;
  using Initiators = std::vector<SharedPtr<Initiator>>;
  static constexpr const char* kElementName = "connection";
  static constexpr int kConnected = 0;
  static constexpr int kNotConnected = 1;

  // An empty identity, basic authentication, no saved login; the store's form before Load.
  explicit Connection(bool persistent);
  // A server that the user adds: its identity, a copy of `authentication` (basic when empty),
  // the login name (no password) and the product of `product`.
  Connection(const HostID& host, const SharedPtr<ServerAuthentication>& authentication,
             std::string loginName, const SharedPtr<LumivaneProductDescriptor>& product,
             bool persistent);
  ~Connection() override = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  static std::string GetElementName() { return kElementName; }

  // IPersistItem: the display text of the identity.
  std::string GetValueText() const override { return host_.GetValueText(); }
  std::string GetDisplayText() const { return host_.GetValueText(); }

  // IConnection.
  int GetState() const override { return state_; }
  int GetTargetCount() const override {
    std::lock_guard<std::recursive_mutex> hold(ListsLock());
    return static_cast<int>(targets_->size());
  }
  ITarget* GetTargetAt(int index) const override;
  int GetPermissionCount() const override { return static_cast<int>(GetPermissions()->size()); }
  IPermission* GetPermissionAt(int index) const override;
  std::string GetHostText() const override { return host_.GetShortText(); }
  bool SupportsFeature(int uid) const override;

  // Writes a "connection" child into `parent` (the connections section): "HostId",
  // "HostAuthentication", for basic login "LastLoginName" and the sealed "LastLoginPassword",
  // "Autoconnect" and "serverID". An empty identity leaves the element empty.
  bool Save(const xml::XmlElement& parent) const override;
  // Reads a "connection" element; without "HostId" nothing, without "HostAuthentication" only
  // the identity. A stored password that cannot be turned back loads as empty and is written
  // back as it was read until a new password is set.
  bool Load(const xml::XmlElement& element) override;

  // Identity and saved login.
  const HostID& GetHostID() const { return host_; }
  void SetHostID(const HostID& host) { host_ = host; }
  bool HasHostID() const { return !host_.IsEmpty(); }
  SharedPtr<ServerAuthentication> GetAuthentication() const { return authentication_; }
  const std::string& GetLastLoginName() const { return lastLoginName_; }
  const std::string& GetLastLoginPassword() const { return lastLoginPassword_.Get(); }
  void SetLastLoginName(std::string name) { lastLoginName_ = std::move(name); }
  void SetLastLoginPassword(std::string password) { lastLoginPassword_.Set(std::move(password)); }
  void SetLastLogin(std::string name, std::string password);
  bool IsAutoconnect() const { return autoconnect_; }
  void SetAutoconnect(bool autoconnect) { autoconnect_ = autoconnect; }
  bool IsPersistent() const { return persistent_; }
  // Stores the state; 1 (not connected) first empties the targets.
  void SetState(int state);

  // Parts and lists.
  SharedPtr<ServerControlInterface> GetControlInterface() const { return controlInterface_; }
  SharedPtr<AdvancedServerOptions> GetAdvancedServerOptions() const { return advancedOptions_; }
  SharedPtr<LumivaneServerNetworkInterfaces> GetNetworkInterfaces() const { return interfaces_; }
  SharedPtr<ACLRules> GetACLRules() const { return aclRules_; }
  SharedPtr<ServerEvents> GetServerEvents() const { return events_; }
  SharedPtr<ServerEventRules> GetEventRules() const { return eventRules_; }
  SharedPtr<ServerEventRuleActionsStorage> GetEventActionsStorage() const { return ruleActions_; }
  SharedPtr<ExpFeatures> GetExpFeatures() const { return expFeatures_; }
  SharedPtr<NumaNodes> GetNumaNodes() const { return numaNodes_; }
  SharedPtr<ISNSServers> GetISNSServers() const { return isnsServers_; }
  SharedPtr<Permissions> GetPermissions() const { return Current(permissions_); }
  SharedPtr<Targets> GetTargets() const { return Current(targets_); }
  SharedPtr<Devices> GetDevices() const { return Current(devices_); }
  // The appliance model; empty unless the product is an appliance product.
  SharedPtr<VSAServer> GetVSAServer() const { return applianceModel_; }
  SharedPtr<LumivaneProductDescriptor> GetProductDescriptor() const { return product_; }
  LVLogsInfo* GetLogsInfo() { return &logs_; }

  // Lookups: the first hit in list order, or an empty reference.
  SharedPtr<Target> FindTarget(const std::string& name) const;              // ignoring case
  SharedPtr<Target> FindTargetByDeviceName(const std::string& name) const;  // ignoring case
  bool HasTarget(const std::string& name) const;                            // exact
  // Advances the cursor when the next target matches, else takes the first target that
  // matches; false when none does.
  bool FindNextTarget(const std::function<bool(const Target&)>& matches);
  int GetTargetCursor() const { return targetCursor_; }
  SharedPtr<Device> FindDevice(const std::string& name) const;        // ignoring case
  SharedPtr<Device> FindDeviceByName(const std::string& name) const;  // exact
  SharedPtr<Device> FindDeviceById(const std::string& id) const;
  SharedPtr<Device> FindDeviceByParameter(const std::string& name,
                                          const std::string& value) const;
  // The names of the devices whose type's symbolic name is `typeName` (the list is emptied).
  void GetDeviceNamesOfType(const std::string& typeName, std::vector<std::string>& names) const;
  bool HasServerPermission(const std::string& name) const;
  // Every target's initiators in order; with `distinct`, one per initiator name.
  Initiators GetAllInitiators(bool distinct) const;

  // Replies of the server (their XML texts).
  void SetTargets(const std::string& reply);             // "GetListTargets"
  void SetDevices(const std::string& reply);             // "GetListDevice"
  SharedPtr<Device> AddDeviceFromReply(const std::string& reply);
  static SharedPtr<Device> CreateDeviceFromReply(const std::string& reply);
  void UpdateTargetDevices(const std::string& reply);    // "GetDeviceInfo"
  void SetPermissions(const std::string& reply);         // "GetListPermissions"
  void SetTargetStatistic(const SharedPtr<Target>& target, const std::string& reply);
  void SetNumaNodes(const std::string& reply);           // "queryNumaInfo"
  void SetExpFeatures(const std::string& reply);         // "getExpFeaturesList"
  void SetISNSServers(const std::string& reply);         // "getISNSServers"
  // The replies of the seven "getSrvCtrl..." login and CHAP commands.
  void SetControlAuthentication(const std::vector<std::string>& replies);
  // The replies of "getSrvCtrlInterface" and "getSrvCtrlInterfacePort".
  void SetControlInterface(const std::vector<std::string>& replies);
  void SetAdvancedServerOptions(const AdvancedServerOptions& options);
  void SetACLRules(const std::string& reply) { aclRules_->LoadFromReply(reply); }
  void SetDefaultACLPolicy(const std::string& reply) { aclRules_->LoadDefaultFromReply(reply); }
  // "getEventActionsList": rebuilds the rules with the server's action kinds.
  void SetEventRulesFromReply(const std::string& reply);
  void SetLogFiles(const std::string& reply);            // "getloglist"
  void SetServerInformation(std::string reply) { serverInformation_ = std::move(reply); }  // "getServerInformation"
  // The last "getServerInformation" reply's XML text; empty until one was read.
  const std::string& GetServerInformation() const { return serverInformation_; }
  bool LoadServerEvents() { return events_->Load(host_); }
  // Only while the events are loaded: sends "getListNotificationTypes" and loads its body into
  // the actions storage.
  bool RefreshNotificationTypes();

  // Adding objects.
  SharedPtr<Target> AddTarget(const SharedPtr<Target>& target);
  // Appends the device, links it to the target it names and recomputes its state.
  SharedPtr<Device> AddDevice(const SharedPtr<Device>& device);
  // Appends the device and recomputes its state, without a target link.
  SharedPtr<Device> AppendDevice(const SharedPtr<Device>& device);
  void AddServerPermission(const SharedPtr<Permission>& permission);
  void ClearTargetPermissions();

  // Product identity: the descriptor parsed from the server's identification text.
  void SetIdentificationText(const std::string& text);
  // Copies a valid descriptor (else the one of an empty text) into the connection's own.
  bool SetProductDescriptor(const SharedPtr<LumivaneProductDescriptor>& descriptor);
  // An appliance product gets an appliance model; any other product loses it.
  void UpdateApplianceModel();
  // Hands the identity to the log list and the appliance model.
  void PropagateHostID();

 private:
  void CreateParts();
  // The three lists' slots, read and replaced under the store's lock.
  template <class List>
  static SharedPtr<List> Current(const SharedPtr<List>& slot) {
    std::lock_guard<std::recursive_mutex> hold(ListsLock());
    return slot;
  }
  template <class List>
  static void Replace(SharedPtr<List>& slot, const SharedPtr<List>& fresh) {
    std::lock_guard<std::recursive_mutex> hold(ListsLock());
    slot = fresh;
  }
  // A new list: the slot's entries and `entry` after them.
  template <class List>
  static void Append(SharedPtr<List>& slot, const typename List::value_type& entry) {
    std::lock_guard<std::recursive_mutex> hold(ListsLock());
    SharedPtr<List> fresh(new List(*slot));
    fresh->push_back(entry);
    slot = fresh;
  }
  static std::recursive_mutex& ListsLock();
  // Links the device to the target it names among `targets` and recomputes its state.
  static void LinkDevice(const TargetsByName& targets, const SharedPtr<Device>& device);
  // The index of the current target list, made anew when the list was replaced.
  const TargetsByName& IndexedTargets() const;

  int state_ = kNotConnected;
  HostID host_;
  SharedPtr<ServerAuthentication> authentication_;
  SharedPtr<ServerControlInterface> controlInterface_;
  SharedPtr<AdvancedServerOptions> advancedOptions_;
  SharedPtr<Permissions> permissions_;
  SharedPtr<ISNSServers> isnsServers_;
  SharedPtr<LumivaneServerNetworkInterfaces> interfaces_;
  SharedPtr<ACLRules> aclRules_;
  SharedPtr<ExpFeatures> expFeatures_;
  SharedPtr<NumaNodes> numaNodes_;
  SharedPtr<ServerEventRules> eventRules_;
  SharedPtr<ServerEvents> events_;
  SharedPtr<ServerEventRuleActionsStorage> ruleActions_;
  LVLogsInfo logs_;
  std::string serverInformation_;
  SharedPtr<Targets> targets_;
  // The list the index was made of (kept, so that its address names that list alone) and the
  // index; under the lists' lock.
  mutable SharedPtr<Targets> indexedTargets_;
  mutable std::unique_ptr<TargetsByName> targetIndex_;
  SharedPtr<Devices> devices_;
  SharedPtr<VSAServer> applianceModel_;
  std::string lastLoginName_;
  SavedSecret lastLoginPassword_;
  bool autoconnect_ = false;
  SharedPtr<LumivaneProductDescriptor> product_;
  int targetCursor_ = -1;
  bool persistent_;
};
