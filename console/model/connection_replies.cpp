// The connection's readers of server replies and its lookups.
#include <map>

#include "console/model/connection.h"
#include "console/model/reply_response.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/node_list.h"

namespace {

// The record children of `response` named `name`, in document order.
std::vector<xml::XmlElement> Records(const xml::XmlElement& response, const char* name) {
  // An invalid response gives an empty vector, so callers can pass the result of ResponseOf
  // straight in. A reply that does not parse then looks the same as one without such records;
  // callers that must tell the two apart check IsValid themselves first.
  std::vector<xml::XmlElement> records;
  if (!response.IsValid()) return records;
  const xml::XmlNodeList list = response.GetChildren(name);
  for (int i = 0; i < list.GetCount(); ++i) {
    const xml::XmlElement record = list.GetItem(i);
    if (record.IsValid()) records.push_back(record);
  }
  return records;
}

// The "Name" and "Value" texts of a reply's "response"; false when it does not parse.
bool NameAndValue(const std::string& reply, std::string* name, std::string* value) {
  // On false both outputs keep what they held, since nothing is written before the response proves
  // valid. A missing child still counts as success and gives an empty text, so callers test the
  // name for emptiness too.
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, reply);
  if (!response.IsValid()) return false;
  *name = response.GetChildText("Name", "");
  *value = response.GetChildText("Value", "");
  return true;
}

// A port text taken only in 1..65535.
bool ParsePort(const std::string& text, ZIZPortNumber* port) {
  // The length limit also keeps the sum below from overflowing: five digits reach at most 99999.
  // "65536" passes the length and digit tests and is refused by the range test; "070000" is
  // refused here for its six characters.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    // One character that is not a digit, a sign or blank included, refuses the whole text. The
    // port is written only after the last test, so a refused text leaves the caller's value alone.
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  *port = ZIZPortNumber(value);
  return true;
}

// Returns the first item, in list order, that the test accepts, or an empty pointer when none
// does. The items are dereferenced without a check, so the lists searched here must hold no null
// pointers.
template <class List, class Matches>
auto FirstOf(const List& list, Matches matches) -> typename List::value_type {
  for (const auto& item : list) {
    if (matches(*item)) return item;
  }
  return {};
}

}  // namespace

// Looks the name up in the target index with the lists lock held, so the index is not read while
// another holder of that lock changes it. The mutex is recursive, so a thread that already holds
// it can call this.
SharedPtr<Target> Connection::FindTarget(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> hold(ListsLock());
  return IndexedTargets().Find(name);
}

// Case is ignored here, while HasTarget compares target names exactly. When several targets share
// a device name, the first in list order is returned.
SharedPtr<Target> Connection::FindTargetByDeviceName(const std::string& name) const {
  return FirstOf(*GetTargets(), [&](const Target& target) {
    return EqualsIgnoringCase(target.GetDeviceNameText(), name);
  });
}

// The match is exact, so a name that differs only in case counts as absent.
bool Connection::HasTarget(const std::string& name) const {
  return FirstOf(*GetTargets(), [&](const Target& target) { return target.GetName() == name; })
             .Get() != nullptr;
}

// Ignores case, unlike FindDeviceByName: for a device called "disk1", asking for "DISK1" finds it
// here and gives an empty pointer there.
SharedPtr<Device> Connection::FindDevice(const std::string& name) const {
  return FirstOf(*GetDevices(), [&](const Device& device) {
    return EqualsIgnoringCase(device.GetDeviceName(), name);
  });
}

SharedPtr<Device> Connection::FindDeviceByName(const std::string& name) const {
  return FirstOf(*GetDevices(), [&](const Device& device) { return device.GetDeviceName() == name; });
}

SharedPtr<Device> Connection::FindDeviceById(const std::string& id) const {
  return FirstOf(*GetDevices(), [&](const Device& device) { return device.GetDeviceId() == id; });
}

// Values need not be unique among devices; the first device in list order whose parameter has
// exactly this value wins.
SharedPtr<Device> Connection::FindDeviceByParameter(const std::string& name,
                                                    const std::string& value) const {
  return FirstOf(*GetDevices(),
                 [&](const Device& device) { return device.GetParameter(name) == value; });
}

// The caller's vector is emptied first, so the result replaces its contents and stays empty when
// no device has the type. Names come in device list order.
void Connection::GetDeviceNamesOfType(const std::string& typeName,
                                      std::vector<std::string>& names) const {
  names.clear();
  for (const SharedPtr<Device>& device : *GetDevices()) {
    if (device->GetTypeSymName() == typeName) names.push_back(device->GetDeviceName());
  }
}

// Searches the connection's own list, into which SetPermissions puts just the server-wide
// permissions. One granted for a single target is handed to that target and is not found here.
bool Connection::HasServerPermission(const std::string& name) const {
  return FirstOf(*GetPermissions(), [&](const Permission& permission) {
           return permission.MatchesLocalName(name);
         }).Get() != nullptr;
}

// Without distinct the result follows target order and repeats an initiator found under several
// targets. With distinct there is one per name, sorted by name, because the result is read back
// from a map.
Connection::Initiators Connection::GetAllInitiators(bool distinct) const {
  Initiators all;
  for (const SharedPtr<Target>& target : *GetTargets()) {
    const auto initiators = target->GetInitiators();
    for (const SharedPtr<Initiator>& initiator : *initiators) {
      all.push_back(initiator);
    }
  }
  if (!distinct) return all;
  std::map<std::string, SharedPtr<Initiator>> byName;
  // Assignment overwrites an earlier entry, so the last initiator of a name is kept: if targets A
  // and B both list "x", the object from B is returned.
  for (const SharedPtr<Initiator>& initiator : all) byName[initiator->GetName()] = initiator;
  Initiators result;
  for (const auto& [name, initiator] : byName) result.push_back(initiator);
  return result;
}

// The new list is built aside and put in place in one step at the end. A reply that does not parse
// keeps the current targets, while a valid one without target records leaves an empty list.
void Connection::SetTargets(const std::string& reply) {
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, reply);
  if (!response.IsValid()) return;
  SharedPtr<Targets> fresh(new Targets());
  for (const xml::XmlElement& record : Records(response, "Target")) {
    const SharedPtr<Target> target = CreateTargetFromXml(record);
    if (target.Get() != nullptr) fresh->push_back(target);
  }
  Replace(targets_, fresh);
}

// Call this after SetTargets for the same refresh, because devices are linked to the targets the
// connection holds at this moment. A reply that does not parse leaves the current devices in
// place.
void Connection::SetDevices(const std::string& reply) {
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, reply);
  if (!response.IsValid()) return;
  const TargetsByName targets(*GetTargets());
  SharedPtr<Devices> fresh(new Devices());
  for (const xml::XmlElement& record : Records(response, "Device")) {
    const SharedPtr<Device> device = CreateDeviceFromXml(record, this);
    // A record that gives no device, or one without a type, is neither listed nor linked to a
    // target.
    if (device.Get() == nullptr || !device->HasDeviceType()) continue;
    fresh->push_back(device);
    LinkDevice(targets, device);
  }
  Replace(devices_, fresh);
}

// Uses the first device record alone and ignores further ones. An empty pointer means the reply
// held no usable device and the list was not touched; otherwise the result is whatever
// AppendDevice returns.
SharedPtr<Device> Connection::AddDeviceFromReply(const std::string& reply) {
  xml::XmlDocument document;
  const std::vector<xml::XmlElement> records = Records(ResponseOf(document, reply), "Device");
  if (records.empty()) return {};
  const SharedPtr<Device> device = CreateDeviceFromXml(records.front(), this);
  if (device.Get() == nullptr || !device->HasDeviceType()) return {};
  return AppendDevice(device);
}

// Unlike AddDeviceFromReply, this creates the device with no owning connection and does not append
// it, so the connection's own list stays as it was.
SharedPtr<Device> Connection::CreateDeviceFromReply(const std::string& reply) {
  xml::XmlDocument document;
  const std::vector<xml::XmlElement> records = Records(ResponseOf(document, reply), "Device");
  if (records.empty()) return {};
  const SharedPtr<Device> device = CreateDeviceFromXml(records.front(), nullptr);
  if (device.Get() == nullptr || !device->HasDeviceType()) return {};
  return device;
}

// Treats the whole reply as belonging to one target, the one named by its first record. Nothing
// changes when that target is not among the connection's own.
void Connection::UpdateTargetDevices(const std::string& reply) {
  xml::XmlDocument document;
  const std::vector<xml::XmlElement> records = Records(ResponseOf(document, reply), "Device");
  if (records.empty()) return;
  // The device record is read as a target just to learn the target's name; this temporary object
  // is not stored, and the devices go to the one FindTarget returns.
  const SharedPtr<Target> named = CreateTargetFromXml(records.front());
  if (named.Get() == nullptr) return;
  const SharedPtr<Target> target = FindTarget(named->GetName());
  if (target.Get() == nullptr) return;
  for (const xml::XmlElement& record : records) {
    const SharedPtr<Device> device = CreateDeviceFromXml(record, this);
    if (device.Get() != nullptr && device->HasDeviceType()) target->RefreshDevice(device);
  }
}

// Targets must be loaded before this, since a permission for a target that FindTarget does not
// know is dropped. The old permissions go even when the reply does not parse: the loop then has no
// records and an empty list replaces the former one.
void Connection::SetPermissions(const std::string& reply) {
  ClearTargetPermissions();
  SharedPtr<Permissions> fresh(new Permissions());
  xml::XmlDocument document;
  for (const xml::XmlElement& record : Records(ResponseOf(document, reply), Permission::GetXmlElementName())) {
    const SharedPtr<Permission> permission = Permission::FromXml(record);
    if (permission.Get() == nullptr || !permission->IsValid()) continue;
    if (permission->IsServerWide()) {
      fresh->push_back(permission);
      continue;
    }
    const SharedPtr<Target> target = FindTarget(permission->GetTargetName());
    if (target.Get() != nullptr) target->AddPermission(permission);
  }
  Replace(permissions_, fresh);
}

// Initiators are loaded into the connection's own target object, which may be another object than
// the one passed in. The search stops at the first match; without one the reply is ignored.
void Connection::SetTargetStatistic(const SharedPtr<Target>& target, const std::string& reply) {
  for (const SharedPtr<Target>& own : *GetTargets()) {
    if (own->IsSameTarget(target)) {
      own->LoadInitiators(reply);
      return;
    }
  }
}

// The list is emptied and refilled in place rather than replaced, so a reply that does not parse
// leaves it empty instead of keeping the former nodes.
void Connection::SetNumaNodes(const std::string& reply) {
  numaNodes_->clear();
  xml::XmlDocument document;
  for (const xml::XmlElement& record : Records(ResponseOf(document, reply), "NumaNode")) {
    const SharedPtr<NumaNodeDescr> node = ParseNumaNode(record);
    if (node.Get() != nullptr) numaNodes_->push_back(node);
  }
}

void Connection::SetExpFeatures(const std::string& reply) {
  expFeatures_->clear();
  xml::XmlDocument document;
  for (const xml::XmlElement& record : Records(ResponseOf(document, reply), "expfeature")) {
    const SharedPtr<ExpFeatureDescr> feature = ParseExpFeature(record);
    if (feature.Get() != nullptr) expFeatures_->push_back(feature);
  }
}

// Splits the value at commas and each piece at its first colon. For "a:1,,b:2" the pieces start at
// 0, 4 and 5: the first and last give servers, the empty middle one has no colon and is skipped,
// and the next start, 9, is past the size of 8.
void Connection::SetISNSServers(const std::string& reply) {
  isnsServers_->clear();
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, reply);
  if (!response.IsValid()) return;
  const std::string value = response.GetChildText("Value", "");
  std::size_t start = 0;
  // Start may equal the size after a trailing comma; substr allows that position and gives an
  // empty piece, which is then skipped.
  while (start <= value.size() && !value.empty()) {
    std::size_t end = value.find(',', start);
    if (end == std::string::npos) end = value.size();
    const std::string token = value.substr(start, end - start);
    const std::size_t colon = token.find(':');
    if (colon != std::string::npos) {
      SharedPtr<iSNSServerDescriptor> server(
          new iSNSServerDescriptor(token.substr(0, colon), token.substr(colon + 1)));
      if (!server->IsEmpty()) isnsServers_->push_back(server);
    }
    start = end + 1;
  }
}

// Each reply carries one name and value. The mode text is held back until all replies are read,
// because the mode finally set also depends on the login or peer name, which may arrive after it.
void Connection::SetControlAuthentication(const std::vector<std::string>& replies) {
  ServerControlInterface& control = *controlInterface_;
  std::string mode;
  for (const std::string& reply : replies) {
    std::string name;
    std::string value;
    // An empty value is let through on purpose of the test, which looks at the name alone: an
    // empty "Login" overwrites the stored login and so affects the choice at the end.
    if (!NameAndValue(reply, &name, &value) || name.empty()) continue;
    CHAPAuthenticationDescriptor& chap = control.GetCHAPDescriptor();
    if (EqualsIgnoringCase(name, "Login")) {
      control.SetLogin(value);
    } else if (EqualsIgnoringCase(name, "Password")) {
      control.SetPassword(value);
    } else if (EqualsIgnoringCase(name, "CtlAuthMode")) {
      mode = value;
    } else if (EqualsIgnoringCase(name, "CtlAuthServerName")) {
      chap.SetLocalName(value);
    } else if (EqualsIgnoringCase(name, "CtlAuthServerSecret")) {
      chap.SetLocalSecret(value);
    } else if (EqualsIgnoringCase(name, "CtlAuthClientName")) {
      chap.SetPeerName(value);
    } else if (EqualsIgnoringCase(name, "CtlAuthClientSecret")) {
      chap.SetPeerSecret(value);
    }
  }
  // A mode other than "simple" gives 2 without a peer name and 3 with one. A missing mode or
  // "simple" gives 0 without a login and 1 with one.
  if (!mode.empty() && !EqualsIgnoringCase(mode, "simple")) {
    control.SetAuthMode(control.GetCHAPDescriptor().GetPeerName().empty() ? 2 : 3);
  } else {
    control.SetAuthMode(control.GetLogin().empty() ? 0 : 1);
  }
}

// The listen port must be known before this call, as the default control port is derived from it.
// That default is set first so that a "CtlPort" reply can override it.
void Connection::SetControlInterface(const std::vector<std::string>& replies) {
  ServerControlInterface& control = *controlInterface_;
  // The control port lies next to the iSCSI listen port; an unknown listen port (0) gives none.
  const int listen = interfaces_->GetDefaultListenPort().GetPort();
  // A listen port of 3260 gives control port 3261. The upper bound is strict because 65535 has no
  // valid port after it.
  if (listen >= 1 && listen < 65535) control.SetPort(ZIZPortNumber(listen + 1));
  for (const std::string& reply : replies) {
    std::string name;
    std::string value;
    if (!NameAndValue(reply, &name, &value) || name.empty() || value.empty()) continue;
    if (EqualsIgnoringCase(name, "CtlInterface")) {
      control.SetAddress(WWTIPAddress(value));
    } else if (EqualsIgnoringCase(name, "CtlPort") && value != "0") {
      // A text that ParsePort refuses, like the "0" excluded above, leaves the port set so far.
      ZIZPortNumber parsed;
      if (ParsePort(value, &parsed)) control.SetPort(parsed);
    }
  }
}

// Assigns into the options object already held, so the pointer to it does not change.
void Connection::SetAdvancedServerOptions(const AdvancedServerOptions& options) {
  *advancedOptions_ = options;
}

void Connection::SetLogFiles(const std::string& reply) {
  logs_.Clear();
  logs_.Load(reply);
}

// The rules are read against the actions held at the time of the call, which
// RefreshNotificationTypes loads.
void Connection::SetEventRulesFromReply(const std::string& reply) {
  eventRules_->LoadFromReply(reply, ruleActions_);
}

// Does nothing until the events are loaded. Both the call's status and the server's own answer
// must be good; otherwise the actions held so far are kept and false is returned.
bool Connection::RefreshNotificationTypes() {
  if (!events_->IsLoaded()) return false;
  CLVResponse response;
  if (LumivaneFacade::GetListNotificationTypes(host_, &response) != 0 || !response.IsOK()) {
    return false;
  }
  ruleActions_->Load(response.GetXmlText());
  return true;
}
