#include "platform/iscsi/initiator_service/node_state.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "platform/iscsi/initiator_service/state_file.h"
#include "platform/os/crypto.h"
#include "platform/os/file_system.h"
#include "platform/os/host.h"
#include "platform/os/naming_authority.h"

namespace initiator::service {
namespace {

constexpr char kNodeFile[] = "node.conf";
constexpr char kPortalsFile[] = "portals.conf";
constexpr char kStaticFile[] = "static-targets.conf";
constexpr char kPersistentFile[] = "persistent-logins.conf";
constexpr char kKeyFile[] = "secret.key";

std::string Field(const StateRecord& record, const char* key) {
  const auto found = record.find(key);
  return found == record.end() ? std::string() : found->second;
}

uint64_t Number(const StateRecord& record, const char* key, uint64_t fallback = 0) {
  const std::string text = Field(record, key);
  if (text.empty()) return fallback;
  try {
    return std::stoull(text, nullptr, 0);
  } catch (...) {
    return fallback;
  }
}

void PutPortalFields(const Portal& portal, StateRecord* record) {
  (*record)["address"] = portal.address;
  (*record)["port"] = std::to_string(portal.port);
  (*record)["symbolic"] = portal.symbolic_name;
}

Portal PortalFields(const StateRecord& record) {
  return Portal{Field(record, "address"), uint16_t(Number(record, "port", 3260)), Field(record, "symbolic")};
}

// Puts `item` in place of the first entry `same` picks, or adds it; keeps the list only when
// `save` could write it.
template <typename Item, typename Same, typename Save>
os::ErrorCode ReplaceOrAdd(std::vector<Item>* list, const Item& item, Same same, Save save) {
  std::vector<Item> changed = *list;
  if (auto found = std::find_if(changed.begin(), changed.end(), same); found != changed.end()) {
    *found = item;
  } else {
    changed.push_back(item);
  }
  const os::ErrorCode saved = save(changed);
  if (saved == os::kErrorSuccess) *list = std::move(changed);
  return saved;
}

std::string HostPart() {
  std::string host;
  for (const char c : os::HostName()) {
    host += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c))) : '-';
  }
  return host.empty() ? "localhost" : host;
}

}  // namespace

bool Portal::SameAs(const Portal& other) const {
  return port == other.port && strcasecmp(address.c_str(), other.address.c_str()) == 0;
}

os::ErrorCode NodeState::Open(const std::string& folder, std::unique_ptr<NodeState>* state, std::string* error) {
  std::unique_ptr<NodeState> opened(new NodeState);
  opened->folder_ = folder;
  if (const os::ErrorCode made = os::MakeFolders(folder); made != os::kErrorSuccess) {
    *error = "cannot create the initiator's state folder '" + folder + "': " + os::ErrorText(made);
    return made;
  }
  if (const os::ErrorCode keyed = os::SecretBox::Open(opened->PathOf(kKeyFile), &opened->box_);
      keyed != os::kErrorSuccess) {
    *error = "cannot open the key file '" + opened->PathOf(kKeyFile) + "': " + os::ErrorText(keyed);
    return keyed;
  }
  if (const os::ErrorCode loaded = opened->Load(); loaded != os::kErrorSuccess) {
    *error = "cannot read the initiator's state in '" + folder + "': " + os::ErrorText(loaded);
    return loaded;
  }
  *state = std::move(opened);
  return os::kErrorSuccess;
}

std::string NodeState::PathOf(const char* file) const { return folder_ + "/" + file; }

std::string NodeState::Seal(const std::string& secret) const { return secret.empty() ? secret : box_.Seal(secret); }

std::string NodeState::Reveal(const std::string& stored) const {
  if (!os::SecretBox::IsSealed(stored)) return stored;
  return box_.Unseal(stored).value_or(std::string());
}

os::ErrorCode NodeState::Load() {
  std::vector<StateRecord> records;
  if (const os::ErrorCode read = ReadStateFile(PathOf(kNodeFile), &records); read != os::kErrorSuccess) return read;
  bool have_isid = false;
  for (const StateRecord& record : records) {
    if (record.count("name")) node_name_ = Field(record, "name");
    if (record.count("isid")) {
      isid_random_ = uint32_t(Number(record, "isid")) & 0xFFFFFF;
      have_isid = true;
    }
    if (record.count("mutual-secret")) mutual_secret_ = Reveal(Field(record, "mutual-secret"));
  }
  if (!have_isid) {
    // Nodes on one machine may share a name; their ISIDs still differ.
    uint8_t random[3] = {};
    os::RandomBytes(random, sizeof random);
    isid_random_ = uint32_t(random[0]) << 16 | uint32_t(random[1]) << 8 | random[2];
    if (const os::ErrorCode saved = SaveNode(); saved != os::kErrorSuccess) return saved;
  }

  if (const os::ErrorCode read = ReadStateFile(PathOf(kPortalsFile), &records); read != os::kErrorSuccess) return read;
  for (const StateRecord& record : records) {
    portals_.push_back(SendTargetPortal{Field(record, "instance"), uint32_t(Number(record, "initiator-port", kAllInitiatorPorts)),
                                        PortalFields(record), Number(record, "security"),
                                        uint32_t(Number(record, "auth")), Field(record, "username"),
                                        Reveal(Field(record, "password"))});
  }

  if (const os::ErrorCode read = ReadStateFile(PathOf(kStaticFile), &records); read != os::kErrorSuccess) return read;
  for (const StateRecord& record : records) {
    static_targets_.push_back(StaticTarget{Field(record, "target"), Field(record, "alias"), PortalFields(record)});
  }

  if (const os::ErrorCode read = ReadStateFile(PathOf(kPersistentFile), &records); read != os::kErrorSuccess) {
    return read;
  }
  for (const StateRecord& record : records) {
    LoginRecipe login;
    login.target_name = Field(record, "target");
    login.informational = Number(record, "informational") != 0;
    login.initiator_instance = Field(record, "instance");
    login.initiator_port = uint32_t(Number(record, "initiator-port", kAllInitiatorPorts));
    if (!Field(record, "address").empty()) login.portal = PortalFields(record);
    login.information_specified = uint32_t(Number(record, "specified"));
    login.login_flags = uint32_t(Number(record, "flags"));
    login.auth_type = uint32_t(Number(record, "auth"));
    login.maximum_connections = uint32_t(Number(record, "maximum-connections"));
    login.time2wait = uint32_t(Number(record, "time2wait"));
    login.time2retain = uint32_t(Number(record, "time2retain"));
    login.username = Field(record, "username");
    login.password = Reveal(Field(record, "password"));
    login.initiator_name = Field(record, "initiator");
    if (record.count("mutual-secret")) login.mutual_secret = Reveal(Field(record, "mutual-secret"));
    login.mutual_name = Field(record, "mutual-name");
    persistent_.push_back(std::move(login));
  }
  return os::kErrorSuccess;
}

std::string NodeState::NodeName() const {
  return node_name_ ? *node_name_ : std::string(os::kIqnNamingAuthority) + ":initiator." + HostPart();
}

os::ErrorCode NodeState::SaveNode() const {
  StateRecord record;
  if (node_name_) record["name"] = *node_name_;
  record["isid"] = std::to_string(isid_random_);
  if (mutual_secret_) record["mutual-secret"] = Seal(*mutual_secret_);
  return WriteStateFile(PathOf(kNodeFile), {record});
}

os::ErrorCode NodeState::SetNodeName(std::optional<std::string> name) {
  const auto previous = node_name_;
  node_name_ = std::move(name);
  const os::ErrorCode saved = SaveNode();
  if (saved != os::kErrorSuccess) node_name_ = previous;
  return saved;
}

os::ErrorCode NodeState::SetMutualSecret(std::optional<std::string> secret) {
  const auto previous = mutual_secret_;
  mutual_secret_ = std::move(secret);
  const os::ErrorCode saved = SaveNode();
  if (saved != os::kErrorSuccess) mutual_secret_ = previous;
  return saved;
}

os::ErrorCode NodeState::SavePortals(const std::vector<SendTargetPortal>& portals) const {
  std::vector<StateRecord> records;
  for (const SendTargetPortal& portal : portals) {
    StateRecord record{{"instance", portal.initiator_instance},
                       {"initiator-port", std::to_string(portal.initiator_port)},
                       {"security", std::to_string(portal.security_flags)},
                       {"auth", std::to_string(portal.auth_type)},
                       {"username", portal.username},
                       {"password", Seal(portal.password)}};
    PutPortalFields(portal.portal, &record);
    records.push_back(std::move(record));
  }
  return WriteStateFile(PathOf(kPortalsFile), records);
}

os::ErrorCode NodeState::PutPortal(const SendTargetPortal& portal) {
  return ReplaceOrAdd(
      &portals_, portal, [&](const SendTargetPortal& p) { return p.portal.SameAs(portal.portal); },
      [this](const auto& portals) { return SavePortals(portals); });
}

os::ErrorCode NodeState::SaveStaticTargets(const std::vector<StaticTarget>& targets) const {
  std::vector<StateRecord> records;
  for (const StaticTarget& target : targets) {
    StateRecord record{{"target", target.name}, {"alias", target.alias}};
    PutPortalFields(target.portal, &record);
    records.push_back(std::move(record));
  }
  return WriteStateFile(PathOf(kStaticFile), records);
}

os::ErrorCode NodeState::PutStaticTarget(const StaticTarget& target) {
  return ReplaceOrAdd(
      &static_targets_, target,
      [&](const StaticTarget& t) { return t.name == target.name && t.portal.SameAs(target.portal); },
      [this](const auto& targets) { return SaveStaticTargets(targets); });
}

os::ErrorCode NodeState::SavePersistent(const std::vector<LoginRecipe>& logins) const {
  std::vector<StateRecord> records;
  for (const LoginRecipe& login : logins) {
    StateRecord record{{"target", login.target_name},
                       {"informational", login.informational ? "1" : "0"},
                       {"instance", login.initiator_instance},
                       {"initiator-port", std::to_string(login.initiator_port)},
                       {"specified", std::to_string(login.information_specified)},
                       {"flags", std::to_string(login.login_flags)},
                       {"auth", std::to_string(login.auth_type)},
                       {"maximum-connections", std::to_string(login.maximum_connections)},
                       {"time2wait", std::to_string(login.time2wait)},
                       {"time2retain", std::to_string(login.time2retain)},
                       {"username", login.username},
                       {"password", Seal(login.password)},
                       {"initiator", login.initiator_name},
                       {"mutual-name", login.mutual_name}};
    if (login.portal) PutPortalFields(*login.portal, &record);
    if (login.mutual_secret) record["mutual-secret"] = Seal(*login.mutual_secret);
    records.push_back(std::move(record));
  }
  return WriteStateFile(PathOf(kPersistentFile), records);
}

os::ErrorCode NodeState::PutPersistentLogin(const LoginRecipe& login) {
  auto same = [&](const LoginRecipe& l) {
    return l.target_name == login.target_name && l.portal.has_value() == login.portal.has_value() &&
           (!l.portal || l.portal->SameAs(*login.portal));
  };
  return ReplaceOrAdd(&persistent_, login, same, [this](const auto& logins) { return SavePersistent(logins); });
}

bool NodeState::RemovePersistentLogins(const std::string& target_name, const std::optional<Portal>& portal,
                                       os::ErrorCode* saved) {
  std::vector<LoginRecipe> kept;
  for (const LoginRecipe& login : persistent_) {
    const bool matches = login.target_name == target_name &&
                         (!portal || (login.portal && login.portal->SameAs(*portal)));
    if (!matches) kept.push_back(login);
  }
  if (kept.size() == persistent_.size()) return false;
  *saved = SavePersistent(kept);
  if (*saved == os::kErrorSuccess) persistent_ = std::move(kept);
  return true;
}

}  // namespace initiator::service
