// The server object's refresh: the list commands, the parsers that fill the caches from their
// replies, the collections rebuilt from the caches, and the lookups over them.
#include <string_view>

#include "automation/core/errors/reply_detail.h"
#include "automation/core/log/library_log.h"
#include "automation/core/log/log_enter_leave.h"
#include "automation/core/server/lumivane_server.h"
#include "automation/objects/object_making.h"
#include "automation/model/plugins/lv_plugin.h"
#include "automation/model/records/reply_body.h"
#include "automation/model/records/storage_pool.h"
#include "automation/objects/access_rules/acl_rule_object.h"
#include "automation/objects/devices/device_factory.h"
#include "automation/objects/network/network_interface_object.h"
#include "automation/objects/permissions/permission_object.h"
#include "automation/objects/storage_pools/storage_pool_object.h"
#include "automation/objects/targets/target_object.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/node_list.h"

namespace lumivanex {
namespace {

// A reply that came and says OK.
bool Accepted(int sent, const CLVResponse& reply) { return sent == LumivaneFacade::kResponseOk && reply.IsOK(); }

// Whether the `list` reply that came can fill its cache; one that cannot (refused, or not read)
// leaves the cache as it was and says so in the log, lest the list look empty for no reason.
bool ReadableList(const char* list, const CLVResponse& reply) {
  if (reply.IsOK()) return true;
  LogManager::Instance().LogError(0, "The %s list is not refreshed: %s", list, ReplyDetail(reply).c_str());
  return false;
}

// Pass-through devices are the initiator's own disks: the library never shows them.
bool IsPassThrough(const Device& device) { return device.GetDeviceType().find("SPTI") != std::string::npos; }

// The object of class T over `record`, appended to `collection` through its interface I; one
// that cannot be made is logged and skipped.
template <class I, class T, class Give, class Record, class Collection>
void AppendObject(const char* class_name, Give give, const SharedPtr<Record>& record, Collection& collection) {
  com::Ptr<com::Instance<T>> object;
  if (FAILED(MakeObject(&object))) {
    LogManager::Instance().LogError(0, "Error creation Object %s", class_name);
    return;
  }
  (object.get()->*give)(record);
  // The record was set just before, so an object enters the collection only once it has something
  // to show. The cast picks the interface the collection stores.
  collection.Add(static_cast<I*>(object.get()));
}

}  // namespace

// Returns nothing: if the command fails, the cache simply stays as it was. The refreshes of
// permissions, interfaces, rules and pools report ConnectionLost in that case instead.
void CLumivaneServer::InitiateRefreshTargets() {
  LogEnterLeave trace("CLumivaneServer::InitiateRefreshTargets");
  CLVResponse reply(Profile::kAutomation);
  if (LumivaneFacade::GetListTargets(hostId_.ToHostID(), &reply, 0) == LumivaneFacade::kResponseOk &&
      ReadableList("target", reply)) {
    UpdateTargetsInfo(reply.GetXmlText());
  }
}

// Has to follow the target refresh. UpdateDevicesInfo attaches devices to the targets in the
// cache, and a later UpdateTargetsInfo would replace those targets and lose the attachments.
void CLumivaneServer::InitiateRefreshDevices() {
  LogEnterLeave trace("CLumivaneServer::InitiateRefreshDevices");
  CLVResponse reply(Profile::kAutomation);
  if (LumivaneFacade::GetListDevice(hostId_.ToHostID(), &reply, 0) == LumivaneFacade::kResponseOk &&
      ReadableList("device", reply)) {
    UpdateDevicesInfo(reply.GetXmlText());
  }
}

// Also needs the targets loaded first, because a target's own permissions are stored in its cached
// record. A reply that came but was refused still returns S_OK and leaves the earlier permissions
// in place.
HRESULT CLumivaneServer::InitiateRefreshPermissions() {
  LogEnterLeave trace("CLumivaneServer::InitiateRefreshPermissions");
  CLVResponse reply(Profile::kAutomation);
  const int sent = LumivaneFacade::GetListPermissions(hostId_.ToHostID(), &reply, 0);
  if (sent != LumivaneFacade::kResponseOk) return ConnectionLost();
  if (reply.IsOK()) UpdatePermissions(reply.GetXmlText());
  return S_OK;
}

// Only a command without a proper answer is an error to the caller; a refusal returns S_OK and
// keeps the interfaces of the last good reply.
HRESULT CLumivaneServer::InitiateRefreshActiveInterfaces() {
  LogEnterLeave trace("CLumivaneServer::InitiateRefreshActiveInterfaces");
  CLVResponse reply(Profile::kAutomation);
  const int sent = LumivaneFacade::GetNetworkInterfacesWithMask(hostId_.ToHostID(), &reply, 0);
  if (sent != LumivaneFacade::kResponseOk) return ConnectionLost();
  if (reply.IsOK()) UpdateActiveInterfaces(reply.GetXmlText());
  return S_OK;
}

HRESULT CLumivaneServer::InitiateRefreshACLRules() {
  LogEnterLeave trace("CLumivaneServer::InitiateRefreshACLRules");
  const HostID host = hostId_.ToHostID();
  // The two commands are judged one by one: a refused default policy still lets the rules come.
  CLVResponse policy(Profile::kAutomation);
  // A lost connection on the first command ends the refresh at once, before the rules are asked
  // for, and leaves both the default rule and the rule list as they were.
  if (LumivaneFacade::GetDefaultACLPolicy(host, &policy) != LumivaneFacade::kResponseOk) return ConnectionLost();
  if (policy.IsOK()) aclRuleCache_->ParseDefaultRule(policy.GetXmlText(), hostId_);
  CLVResponse rules(Profile::kAutomation);
  if (LumivaneFacade::GetACL(host, &rules, 0) != LumivaneFacade::kResponseOk) return ConnectionLost();
  if (ReadableList("access rule", rules)) aclRuleCache_->ParseRules(rules.GetXmlText(), hostId_);
  return S_OK;
}

// Follows the same scheme as the interfaces, except that UpdateStoragePools fills the script's
// collection itself, without a cache of records in between.
HRESULT CLumivaneServer::InitiateRefreshStoragePools() {
  LogEnterLeave trace("CLumivaneServer::InitiateRefreshStoragePools");
  CLVResponse reply(Profile::kAutomation);
  if (LumivaneFacade::GetListStoragePools(hostId_.ToHostID(), &reply) != LumivaneFacade::kResponseOk) {
    return ConnectionLost();
  }
  if (reply.IsOK()) UpdateStoragePools(reply.GetXmlText());
  return S_OK;
}

// The cache is cleared only after the reply has been parsed, so an unreadable body keeps the old
// targets, while a readable one without Target elements empties the list. The targets are new
// records, without the devices and permissions that later steps attached to the old ones.
void CLumivaneServer::UpdateTargetsInfo(const std::string& body) {
  const xml::XmlElement response = ReplyResponseElement(body);
  if (!response.IsValid()) return;
  const xml::XmlNodeList elements = response.GetChildren("Target");
  targetCache_.clear();
  for (int i = 0; i < elements.GetCount(); ++i) {
    SharedPtr<Target> target = CreateTargetFromXml(elements.GetItem(i), hostId_);
    if (target.Get()) targetCache_[target->GetName()] = target;  // a later one of a name wins
  }
}

void CLumivaneServer::UpdateDevicesInfo(const std::string& body) {
  // A copy in the form the device parser takes. Its entries share their Target records with
  // targetCache_, so both refer to the same targets.
  const TargetTable targets(targetCache_.begin(), targetCache_.end());
  const xml::XmlElement response = ReplyResponseElement(body);
  if (!response.IsValid()) return;
  const xml::XmlNodeList elements = response.GetChildren("Device");
  deviceCache_.clear();
  for (int i = 0; i < elements.GetCount(); ++i) {
    SharedPtr<Device> device = CreateDeviceFromXml(elements.GetItem(i), hostId_, &targets);
    // Skipped before either store below, so a pass-through disk shows up neither in the device
    // list nor under a target.
    if (!device.Get() || IsPassThrough(*device)) continue;
    deviceCache_[device->GetName()] = device;
    // A device always goes into deviceCache_, and in addition to its target when it names one that
    // is cached. With an empty or unknown target name it is listed on the server alone.
    const auto target = targetCache_.find(device->GetTargetName());
    if (!device->GetTargetName().empty() && target != targetCache_.end()) target->second->AddDevice(device);
  }
}

void CLumivaneServer::UpdatePermissions(const std::string& body) {
  // Emptied before the reply is read: one that does not parse leaves no permissions at all.
  permissionCache_->clear();
  // The targets may outlive several permission refreshes. Without this, permissions removed on the
  // service would stay with them, and the surviving ones would be added on top of the old entries.
  RemoveAllTargetsPermissions();
  const xml::XmlElement response = ReplyResponseElement(body);
  if (!response.IsValid()) return;
  const xml::XmlNodeList elements = response.GetChildren("Permission");
  for (int i = 0; i < elements.GetCount(); ++i) {
    SharedPtr<Permission> permission = ParsePermission(elements.GetItem(i));
    if (!permission.Get() || !permission->IsValid()) continue;
    // Each permission ends up in one place: a global one in the server's list, any other with its
    // target. One whose target is not in the cache is dropped, hence the need to load targets
    // first.
    if (permission->IsGlobal()) {
      RegisterPermission(permission);
    } else if (SharedPtr<Target> target = GetTarget(permission->GetTarget()); target.Get()) {
      target->AddPermission(permission);
    }
  }
}

// Cleared before parsing, unlike the target and device caches: a body that cannot be read leaves
// no interfaces rather than the former ones.
void CLumivaneServer::UpdateActiveInterfaces(const std::string& body) {
  interfaceCache_.clear();
  const xml::XmlElement response = ReplyResponseElement(body);
  if (!response.IsValid()) return;
  const xml::XmlNodeList elements = response.GetChildren("NetworkInterface");
  for (int i = 0; i < elements.GetCount(); ++i) {
    const xml::XmlElement nic = elements.GetItem(i);
    // A child element that is missing gives an empty text, so an interface reported without, say,
    // a mask is still listed.
    interfaceCache_.emplace_back(new LumivaneNetworkInterface(nic.GetChildText("address", ""), nic.GetChildText("port", ""),
                                                              nic.GetChildText("mask", ""), nic.GetChildText("mac", "")));
  }
}

// Builds the script's objects straight from the XML. An unreadable body is logged and leaves the
// existing collection alone.
void CLumivaneServer::UpdateStoragePools(const std::string& body) {
  LogManager& log = LogManager::Instance();
  const xml::XmlElement response = ReplyResponseElement(body);
  if (!response.IsValid()) {
    log.LogError(0, "%s", "Can't parse service response");
    return;
  }
  const xml::XmlNodeList elements = response.GetChildren("StoragePool");
  // Gives back a null pointer when the object cannot be made, so both callers below test the
  // result before adding it.
  auto poolOf = [&](const xml::XmlElement& element) {
    com::Ptr<com::Instance<CStoragePool>> pool;
    if (FAILED(MakeObject(&pool))) {
      log.LogError(0, "%s", "Can't create StoragePool object");
      return pool;
    }
    pool->SetRecord(ParseStoragePool(element));
    return pool;
  };
  if (elements.GetCount() == 0) {
    // A reply of one pool carries its fields directly in "response".
    com::Ptr<com::Instance<CStoragePool>> pool = poolOf(response);
    if (!pool.get()) return;
    // Cleared only now that the one pool exists, so a failure to make it keeps the former list.
    // The branch for several pools clears first and leaves out those that fail.
    storagePools_->Clear();
    storagePools_->Add(pool.get());
    return;
  }
  storagePools_->Clear();
  for (int i = 0; i < elements.GetCount(); ++i) {
    com::Ptr<com::Instance<CStoragePool>> pool = poolOf(elements.GetItem(i));
    if (pool.get()) storagePools_->Add(pool.get());
  }
}

// Rebuilds both the target and the device collection, so it belongs after both caches have been
// filled. The collections receive newly made objects; one that a script kept from an earlier
// refresh is no longer the one listed.
void CLumivaneServer::UpdateTargetsCollection() {
  LogEnterLeave trace("CLumivaneServer::UpdateTargetsCollection");
  targets_->Clear();
  for (const auto& [name, target] : targetCache_) {
    if (target.Get()) AppendObject<ITarget, CTarget>("CTarget", &CTarget::SetTarget, target, *targets_.get());
  }
  devices_->Clear();
  for (const auto& [name, device] : deviceCache_) {
    if (!device.Get()) continue;
    com::Ptr<IDevice> object;
    // AppendObject needs the class at compile time, whereas here MakeDeviceObject is given the
    // record and supplies the object. A device whose object cannot be made is logged by its type
    // and left out; the rest still follow.
    if (FAILED(MakeDeviceObject(device, object.Out()))) {
      LogManager::Instance().LogError(0, "Error creation Object %s", device->GetDeviceType().c_str());
      continue;
    }
    devices_->Add(object.get());
  }
}

// Covers the server-wide permissions alone. Those of a target are kept in its Target record and do
// not appear here.
void CLumivaneServer::UpdatePermissionsCollection() {
  LogEnterLeave trace("CLumivaneServer::UpdatePermissionsCollection");
  chapPermissions_->Clear();
  for (const SharedPtr<Permission>& permission : *permissionCache_) {
    if (permission.Get()) AppendObject<IPermission, CPermission>("CPermission", &CPermission::SetPermission, permission, *chapPermissions_.get());
  }
}

void CLumivaneServer::UpdateActiveInterfacesCollection() {
  LogEnterLeave trace("CLumivaneServer::UpdateActiveInterfacesCollection");
  activeInterfaces_->Clear();
  for (const SharedPtr<LumivaneNetworkInterface>& nic : interfaceCache_) {
    if (nic.Get()) AppendObject<INetworkInterface, CNetworkInterface>("CNetworkInterface", &CNetworkInterface::SetInterface, nic, *activeInterfaces_.get());
  }
}

// Turns the rule cache into the script's collection in the order of the cache, then hands the
// default rule over separately, since it is not one of the listed rules.
void CLumivaneServer::UpdateACLRulesInfo() {
  LogEnterLeave trace("CLumivaneServer::UpdateACLRulesInfo");
  aclRules_->Clear();
  for (int32_t i = 0; i < aclRuleCache_->GetCount(); ++i) {
    SharedPtr<ACLRule> rule = aclRuleCache_->GetRule(i);
    if (rule.Get()) AppendObject<IACLRule, CACLRule>("CACLRule", &CACLRule::SetRecord, rule, *aclRules_.get());
  }
  // The same object across refreshes: a script that holds the default rule sees the new one.
  defaultAclRule_->SetRecord(aclRuleCache_->GetDefaultRule());
}

// One plug-in object can serve several keys, which then share it. Filing under a key already in
// use replaces the former entry.
void CLumivaneServer::FilePlugin(const SharedPtr<LVPlugin>& plugin, std::initializer_list<int32_t> keys) {
  for (int32_t key : keys) pluginTable_[key] = plugin;
}

// Asks for the plug-in list and fills two stores: availablePlugins_ with the names of this reply,
// and pluginTable_ with the object that serves each kind of device or file.
void CLumivaneServer::UpdatePluginsInfo() {
  LogEnterLeave trace("CLumivaneServer::UpdatePluginsInfo");
  CLVResponse reply(Profile::kAutomation);
  // Without an accepted reply neither store is touched, so the plug-ins known so far remain in
  // use.
  if (!Accepted(LumivaneFacade::GetListPlugins(hostId_.ToHostID(), &reply, 0), reply)) return;
  // From here on the former names are gone: if the body then proves unreadable, no plug-in counts
  // as listed, though pluginTable_ still has its entries.
  availablePlugins_.clear();
  const xml::XmlElement response = ReplyResponseElement(reply.GetXmlText());
  if (!response.IsValid()) return;
  const xml::XmlNodeList names = response.GetChildren("symlink");
  for (int i = 0; i < names.GetCount(); ++i) {
    const std::string name = names.GetItem(i).GetText();
    // Keyed by name, so a plug-in listed twice gives one entry; an element without text is
    // ignored.
    if (!name.empty()) availablePlugins_[name] = 0;
  }
  // The table keeps the plug-ins a later list no longer names: their creators stay usable.
  const SharedPtr<LVPlugin> base(new LVPlugin("BasePlugin", hostId_, this));
  // Vorlanset, REZ and RamDrive need no class of their own and share the one `base` object. The
  // others get a specialised plug-in, made anew at each refresh and put in place of the former
  // one.
  if (IsPluginAvailable("Vorlanset")) FilePlugin(base, {LUMIVANE_IMAGE_DEVICE, LUMIVANE_IMAGE_FILE});
  if (IsPluginAvailable("Duplane")) {
    FilePlugin(SharedPtr<LVPlugin>(new LVHAPlugin("Duplane", hostId_, this)), {LUMIVANE_HA_DEVICE, LUMIVANE_DUPLANE_FILE});
  }
  if (IsPluginAvailable("VTL")) {
    FilePlugin(SharedPtr<LVPlugin>(new LVVTLPlugin("VTL", hostId_, this)), {LUMIVANE_VT_DEVICE, LUMIVANE_VT_IMAGE_FILE});
  }
  if (IsPluginAvailable("REZ")) FilePlugin(base, {LUMIVANE_REZ_DEVICE, LUMIVANE_REZ_IMAGE_FILE});
  if (IsPluginAvailable("lsfs")) {
    FilePlugin(SharedPtr<LVPlugin>(new LVLSFSPlugin("lsfs", hostId_, this)), {LUMIVANE_DD_LSFS_DEVICE, LUMIVANE_DD_FILE});
  }
  if (IsPluginAvailable("RamDrive")) FilePlugin(base, {LUMIVANE_RAM_DEVICE});
}

// An unknown name gives an empty pointer, not an error, so callers test Get() before use. AddCHAP
// turns that into "Target does not exist".
SharedPtr<Target> CLumivaneServer::GetTarget(const std::string& name) const {
  const auto found = targetCache_.find(name);
  return found == targetCache_.end() ? SharedPtr<Target>() : found->second;
}

void CLumivaneServer::RemoveAllTargetsPermissions() {
  for (const auto& [name, target] : targetCache_) {
    if (target.Get()) target->ClearPermissions();
  }
}

bool CLumivaneServer::IsPermissionExists(const std::string& name) const { return LookupPermission(name).Get() != nullptr; }

// Searches the server-wide list only and returns the first match, or an empty pointer.
// HasLocalName decides what counts as the same name, here as well as in IsPermissionExists.
SharedPtr<Permission> CLumivaneServer::LookupPermission(const std::string& name) const {
  for (const SharedPtr<Permission>& permission : *permissionCache_) {
    if (permission.Get() && permission->HasLocalName(name)) return permission;
  }
  return {};
}

// The other half of the name check: it looks through the targets' own lists, which
// LookupPermission does not see. AddCHAP needs both to find a name free.
bool CLumivaneServer::IsTargetPermissionExists(const std::string& name) const {
  for (const auto& [targetName, target] : targetCache_) {
    if (target.Get() && target->HasPermission(name)) return true;
  }
  return false;
}

void CLumivaneServer::RegisterPermission(const SharedPtr<Permission>& permission) { permissionCache_->push_back(permission); }

// Gives an empty pointer for a key under which nothing has been filed, that is, when no accepted
// list has named a plug-in for it so far.
SharedPtr<LVPlugin> CLumivaneServer::GetPlugin(int32_t key) const {
  const auto found = pluginTable_.find(key);
  return found == pluginTable_.end() ? SharedPtr<LVPlugin>() : found->second;
}

}  // namespace lumivanex
