/*
 * Builds a server connection's parts, saves and loads its configuration element, and keeps its
 * lists and product identity current. The target, device and permission lists change by copy and
 * swap: a change makes a new list and puts it in the slot under the shared lock, so a reader can
 * walk its own reference without that lock. Product data runs from identification text to
 * descriptor to the connection's own copy, which decides whether an appliance model exists and, if
 * so, starts the loading of logs for the current identity.
 */
#include "console/model/connection.h"

#include "console/model/connections_storage.h"

#include "console/model/configuration_manager.h"
#include "console/model/lumivane_product_info.h"
#include "foundation/xml/element.h"

Connection::Connection(bool persistent)
    : authentication_(new ServerAuthentication()),
      logs_(GetConfigurationManager().GetLogsFolder(), logs::LogKind::kService),
      persistent_(persistent) {
  CreateParts();
}

Connection::Connection(const HostID& host, const SharedPtr<ServerAuthentication>& authentication,
                       std::string loginName,
                       const SharedPtr<LumivaneProductDescriptor>& product, bool persistent)
    : host_(host),
      authentication_(new ServerAuthentication(authentication)),
      logs_(GetConfigurationManager().GetLogsFolder(), logs::LogKind::kService),
      lastLoginName_(std::move(loginName)),
      persistent_(persistent) {
  CreateParts();
  // Must follow CreateParts, because it copies into product_. The identity is already set by the
  // initialiser list, so an appliance product loads its logs for the right server.
  SetProductDescriptor(product);
}

// Gives each list and part an empty object, so the other methods dereference them without a null
// check. Only applianceModel_ stays empty here, which is why its users test it first.
void Connection::CreateParts() {
  devices_.Reset(new Devices());
  permissions_.Reset(new Permissions());
  targets_.Reset(new Targets());
  controlInterface_.Reset(new ServerControlInterface());
  isnsServers_.Reset(new ISNSServers());
  advancedOptions_.Reset(new AdvancedServerOptions());
  interfaces_.Reset(new LumivaneServerNetworkInterfaces());
  aclRules_.Reset(new ACLRules());
  product_.Reset(new LumivaneProductDescriptor());
  events_.Reset(new ServerEvents());
  eventRules_.Reset(new ServerEventRules());
  ruleActions_.Reset(new ServerEventRuleActionsStorage());
  expFeatures_.Reset(new ExpFeatures());
  numaNodes_.Reset(new NumaNodes());
}

// One lock serves the connections and their store. It is recursive, so a thread already holding it
// can still call the list getters.
std::recursive_mutex& Connection::ListsLock() { return ConnectionsStorageLock(); }

// The bounds check and the read share one hold of the lock, so a refresh cannot swap in a shorter
// list between them. The pointer is borrowed and does not keep the target alive.
ITarget* Connection::GetTargetAt(int index) const {
  std::lock_guard<std::recursive_mutex> hold(ListsLock());
  if (index < 0 || index >= static_cast<int>(targets_->size())) return nullptr;
  return (*targets_)[index].Get();
}

IPermission* Connection::GetPermissionAt(int index) const {
  const SharedPtr<Permissions> permissions = GetPermissions();
  if (index < 0 || index >= static_cast<int>(permissions->size())) return nullptr;
  return (*permissions)[index].Get();
}

bool Connection::SupportsFeature(int uid) const {
  const SharedPtr<LumivaneProductInfo> product = product_->GetProductInfo();
  return product.Get() != nullptr && product->HasPlugin(uid);
}

void Connection::SetLastLogin(std::string name, std::string password) {
  SetLastLoginName(std::move(name));
  SetLastLoginPassword(std::move(password));
}

void Connection::SetState(int state) {
  state_ = state;
  // A fresh list takes the slot, so holders of the old one keep their targets. Devices and
  // permissions stay as they are.
  if (state == kNotConnected) Replace(targets_, SharedPtr<Targets>(new Targets()));
}

// Answers true even when nothing is written, so the result does not tell whether an element was
// stored.
bool Connection::Save(const xml::XmlElement& parent) const {
  if (!parent.IsValid()) return true;
  xml::XmlElement owner = parent;
  xml::XmlElement element = owner.AppendChild(kElementName);
  if (!element.IsValid() || host_.IsEmpty()) return true;
  host_.Save(element);
  authentication_->Save(element);
  const bool basic = authentication_->GetType() == ServerAuthentication::kBasic;
  if (basic && !lastLoginName_.empty()) element.CreateNodeText("LastLoginName", lastLoginName_);
  if (basic) {
    const std::string stored = lastLoginPassword_.GetStoredText();
    if (!stored.empty()) element.CreateNodeText("LastLoginPassword", stored);
  }
  element.CreateNodeText("Autoconnect", autoconnect_);
  product_->Save(element);
  return true;
}

// Each early return leaves the remaining members as they were, whereas past the authentication
// check a missing login name, password or autoconnect falls back to empty or false.
bool Connection::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  const xml::XmlElement hostElement = element.GetChild(HostID::GetElementName());
  if (!hostElement.IsValid()) return true;
  host_.Load(hostElement);
  const xml::XmlElement authentication = element.GetChild(ServerAuthentication::kElementName);
  if (!authentication.IsValid()) return true;
  authentication_->Load(authentication);
  lastLoginName_ = element.GetChildText("LastLoginName", "");
  lastLoginPassword_.LoadStored(element.GetChildText("LastLoginPassword", ""),
                                SavedSecret::OlderForm::kZeroBWhenShaped);
  autoconnect_ = element.GetChildBool("Autoconnect", false);
  const xml::XmlElement product = element.GetChild(LumivaneProductDescriptor::GetElementName());
  if (product.IsValid()) {
    product_->Load(product);
  } else {
    // Resets the descriptor, so a product from before this load does not survive an element
    // without one.
    product_->CopyFrom(LumivaneProductDescriptor::ParseIdentification(""));
  }
  return true;
}

bool Connection::FindNextTarget(const std::function<bool(const Target&)>& matches) {
  const SharedPtr<Targets> targets = GetTargets();
  const int count = static_cast<int>(targets->size());
  // At the last index the step is skipped and the scan below wraps round: with three targets that
  // all match, calls starting from cursor -1 stop at 0, 1, 2 and then 0 again.
  if (targetCursor_ != -1 && targetCursor_ < count - 1) {
    ++targetCursor_;
    if (matches(*(*targets)[targetCursor_])) return true;
  }
  for (int index = 0; index < count; ++index) {
    if (matches(*(*targets)[index])) {
      targetCursor_ = index;
      return true;
    }
  }
  return false;
}

SharedPtr<Target> Connection::AddTarget(const SharedPtr<Target>& target) {
  Append(targets_, target);
  return target;
}

void Connection::LinkDevice(const TargetsByName& targets, const SharedPtr<Device>& device) {
  const std::string targetName = device->GetTargetName();
  if (!targetName.empty()) {
    if (const SharedPtr<Target> target = targets.Find(targetName); target.Get() != nullptr) target->AddDevice(device);
  }
  device->UpdateState();
}

const TargetsByName& Connection::IndexedTargets() const {
  std::lock_guard<std::recursive_mutex> hold(ListsLock());
  // Comparing addresses is enough, because a changed list is always a new object. The returned
  // reference lasts only until a later call rebuilds the index.
  if (!targetIndex_ || indexedTargets_.Get() != targets_.Get()) {
    targetIndex_ = std::make_unique<TargetsByName>(*targets_);
    indexedTargets_ = targets_;
  }
  return *targetIndex_;
}

SharedPtr<Device> Connection::AddDevice(const SharedPtr<Device>& device) {
  if (device.Get() == nullptr) return device;
  Append(devices_, device);
  // The temporary reference from GetTargets lives until the call ends, so the list cannot vanish
  // while the index made from it is in use.
  LinkDevice(TargetsByName(*GetTargets()), device);
  return device;
}

SharedPtr<Device> Connection::AppendDevice(const SharedPtr<Device>& device) {
  if (device.Get() == nullptr) return device;
  Append(devices_, device);
  device->UpdateState();
  return device;
}

void Connection::AddServerPermission(const SharedPtr<Permission>& permission) {
  Append(permissions_, permission);
}

void Connection::ClearTargetPermissions() {
  for (const SharedPtr<Target>& target : *GetTargets()) target->ClearPermissions();
}

void Connection::SetIdentificationText(const std::string& text) {
  SetProductDescriptor(LumivaneProductDescriptor::ParseIdentification(text));
}

bool Connection::SetProductDescriptor(const SharedPtr<LumivaneProductDescriptor>& descriptor) {
  if (descriptor.Get() == nullptr || !descriptor->IsValid()) {
    product_->CopyFrom(LumivaneProductDescriptor::ParseIdentification(""));
  } else {
    // Copies into the existing object instead of replacing it, so references handed out by
    // GetProductDescriptor see the new product too.
    product_->CopyFrom(descriptor);
  }
  UpdateApplianceModel();
  return true;
}

// Runs after product_ has changed, since it reads the product from there. A descriptor without
// product information counts as no appliance, and an appliance gets a new model on each call.
void Connection::UpdateApplianceModel() {
  const SharedPtr<LumivaneProductInfo> product = product_->GetProductInfo();
  if (product.Get() != nullptr && product->IsAppliance()) {
    applianceModel_.Reset(new VSAServer(GetConfigurationManager().GetLogsFolder()));
    PropagateHostID();
  } else {
    applianceModel_.Release();
  }
}

// SetHostID only stores the identity, so this has to run afterwards for the logs to match the new
// host.
void Connection::PropagateHostID() {
  logs_.LoadFromFolder(host_);
  if (applianceModel_.Get() != nullptr) applianceModel_->LoadLocalLogs(host_);
}
