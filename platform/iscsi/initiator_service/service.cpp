#include "platform/iscsi/initiator_service/service.h"

#include <algorithm>
#include <charconv>

#include "platform/iscsi/common/connection.h"
#include "platform/iscsi/initiator_service/service_log.h"
#include "platform/iscsi/initiator_service/service_session.h"
#include "platform/os/clock.h"
#include "platform/os/crypto.h"
#include "platform/os/waitable.h"

namespace initiator::service {
namespace {

constexpr uint32_t kDiscoveryTimeoutMs = 10000;
constexpr uint32_t kEveryCall = 0xFFFFFFFF;
constexpr uint8_t kFirstPortNumber = 1;
constexpr uint8_t kLastPortNumber = 255;

std::string PortalText(const Portal& portal) { return portal.address + ":" + std::to_string(portal.port); }

std::string SendTargetsMechanism(const Portal& portal) { return "SendTargets:" + PortalText(portal); }

// "address:port,tag" as SendTargets lists a portal; IPv6 addresses come in brackets.
std::optional<Portal> ParseListedPortal(const std::string& text) {
  std::string rest = text.substr(0, text.find(','));
  std::string address;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    if (close == std::string::npos) return std::nullopt;
    address = rest.substr(1, close - 1);
    rest = rest.substr(close + 1);
  } else {
    const size_t colon = rest.rfind(':');
    address = rest.substr(0, colon);
    rest = colon == std::string::npos ? std::string() : rest.substr(colon);
  }
  uint16_t port = 3260;
  if (!rest.empty()) {
    if (rest[0] != ':') return std::nullopt;
    const auto [end, error] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), port);
    if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  }
  if (address.empty()) return std::nullopt;
  return Portal{address, port, ""};
}

}  // namespace

InitiatorService& InitiatorService::Instance() {
  static auto* service = new InitiatorService;  // lives as long as the process
  return *service;
}

uint32_t InitiatorService::Start(const std::string& folder) {
  std::lock_guard<std::mutex> lock(lock_);
  if (running_) return state_->folder() == folder ? os::kErrorSuccess : os::kErrorAlreadyInitialized;
  std::string error;
  std::unique_ptr<NodeState> state;
  if (const os::ErrorCode opened = NodeState::Open(folder, &state, &error); opened != os::kErrorSuccess) {
    return opened;
  }
  state_ = std::move(state);
  log_ = std::make_shared<ServiceLog>(folder);
  os::RandomBytes(&adapter_unique_, sizeof adapter_unique_);
  known_.clear();
  for (const StaticTarget& target : state_->static_targets()) {
    Known& known = known_[target.name];
    known.alias = target.alias;
    known.portals.emplace_back(target.portal, "Static");
  }
  running_ = true;
  log_->Write("initiator service started as '" + state_->NodeName() + "' in '" + folder + "'");
  for (const LoginRecipe& login : state_->persistent_logins()) {
    std::string why;
    uint32_t result = os::kErrorSuccess;
    std::shared_ptr<ServiceSession> session = NewSession(login, *login.portal, &why, &result);
    if (!session) {
      log_->Write("persistent login to '" + login.target_name + "' not replayed: " + why);
      continue;
    }
    sessions_[{session->session_id().AdapterUnique, session->session_id().AdapterSpecific}] = session;
    replayed_.push_back(session);
    session->StartLoggingIn();
  }
  return os::kErrorSuccess;
}

void InitiatorService::Stop() {
  std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<ServiceSession>> sessions;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!running_) return;
    running_ = false;
    sessions.swap(sessions_);
    replayed_.clear();
    ports_.clear();
  }
  for (auto& [id, session] : sessions) session->Logout();
  std::lock_guard<std::mutex> lock(lock_);
  log_->Write("initiator service stopped");
  known_.clear();
  state_.reset();
  log_.reset();
}

uint32_t InitiatorService::WaitForLogins(uint32_t timeout_ms) {
  std::vector<std::shared_ptr<ServiceSession>> replayed;
  {
    std::lock_guard<std::mutex> lock(lock_);
    replayed = replayed_;
  }
  const uint64_t deadline = os::MonotonicMilliseconds() + timeout_ms;
  for (const auto& session : replayed) {
    const uint64_t now = os::MonotonicMilliseconds();
    const uint32_t remaining = now >= deadline ? 0 : uint32_t(deadline - now);
    if (os::WaitForOne(session->first_login(), remaining) != os::kWaitObject0) return os::kErrorTimeout;
  }
  return os::kErrorSuccess;
}

void InitiatorService::SetTestHooks(const TestHooks& hooks) {
  std::lock_guard<std::mutex> lock(lock_);
  hooks_ = hooks;
}

void InitiatorService::SetRetryLimit(uint32_t longest_pause_ms) {
  std::lock_guard<std::mutex> lock(lock_);
  retry_limit_ms_ = std::max<uint32_t>(longest_pause_ms, 1);
}

uint32_t InitiatorService::Gate() {
  std::lock_guard<std::mutex> lock(lock_);
  if (!running_) return kStatusServiceNotRunning;
  if (hooks_.NotRunningAnswers > 0) {
    if (hooks_.NotRunningAnswers != kEveryCall) --hooks_.NotRunningAnswers;
    return kStatusServiceNotRunning;
  }
  return os::kErrorSuccess;
}

std::string InitiatorService::NodeName() {
  std::lock_guard<std::mutex> lock(lock_);
  return state_ ? state_->NodeName() : std::string();
}

uint32_t InitiatorService::SetNodeName(const char* name) {
  std::optional<std::string> chosen;
  if (name != nullptr && name[0] != '\0') chosen = name;
  std::lock_guard<std::mutex> lock(lock_);
  const uint32_t saved = state_->SetNodeName(chosen);
  if (saved == os::kErrorSuccess) log_->Write("node name set to '" + state_->NodeName() + "'");
  return saved;
}

uint32_t InitiatorService::SetMutualSecret(std::optional<std::string> secret) {
  std::lock_guard<std::mutex> lock(lock_);
  const uint32_t saved = state_->SetMutualSecret(std::move(secret));
  if (saved == os::kErrorSuccess) log_->Write("node's mutual-CHAP secret changed");
  return saved;
}

uint32_t InitiatorService::Discover(const SendTargetPortal& portal) {
  LoginSettings settings;
  settings.kind = SessionKind::kDiscovery;
  std::shared_ptr<ServiceLog> log;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!running_) return kStatusServiceNotRunning;
    settings.initiator_name = state_->NodeName();
    if (portal.auth_type == kAuthMutualChap && state_->mutual_secret()) {
      settings.mutual_chap = ChapCredentials{"", *state_->mutual_secret()};
    }
    const std::optional<Isid> isid = NextIsid();
    if (!isid) {
      log_->Write("SendTargets at " + PortalText(portal.portal) + " not asked: every ISID qualifier is held");
      return os::kErrorBusy;
    }
    settings.isid = *isid;
    log = log_;
  }
  settings.portal_address = portal.portal.address;
  settings.portal_port = portal.portal.port;
  if (portal.auth_type != kAuthNone) settings.chap = ChapCredentials{portal.username, portal.password};
  std::unique_ptr<Connection> connection;
  std::string reason;
  os::ErrorCode result = Connection::Open(settings, &connection, &reason);
  std::vector<DiscoveredTarget> targets;
  if (result == os::kErrorSuccess) {
    result = connection->Discover(kDiscoveryTimeoutMs, &targets);
    reason = "SendTargets at " + PortalText(portal.portal) + " failed";
    connection->Close(kDiscoveryTimeoutMs);
  }
  if (result != os::kErrorSuccess) {
    log->Write(reason + " (error " + std::to_string(result) + ")");
    return result;
  }
  const std::string mechanism = SendTargetsMechanism(portal.portal);
  std::lock_guard<std::mutex> lock(lock_);
  for (auto& [name, known] : known_) {
    std::erase_if(known.portals, [&](const auto& entry) { return entry.second == mechanism; });
  }
  for (const DiscoveredTarget& target : targets) {
    Known& known = known_[target.name];
    for (const std::string& listed : target.portals) {
      if (const auto parsed = ParseListedPortal(listed)) known.portals.emplace_back(*parsed, mechanism);
    }
  }
  std::erase_if(known_, [](const auto& entry) { return entry.second.portals.empty(); });
  log->Write("SendTargets at " + PortalText(portal.portal) + " found " + std::to_string(targets.size()) + " targets");
  return os::kErrorSuccess;
}

uint32_t InitiatorService::AddSendTargetPortal(const SendTargetPortal& portal) {
  if (const uint32_t discovered = Discover(portal); discovered != os::kErrorSuccess) return discovered;
  std::lock_guard<std::mutex> lock(lock_);
  if (!running_) return kStatusServiceNotRunning;
  return state_->PutPortal(portal);
}

uint32_t InitiatorService::RefreshSendTargetPortal(const std::optional<Portal>& wanted) {
  std::vector<SendTargetPortal> chosen;
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (const SendTargetPortal& portal : state_->portals()) {
      if (!wanted || portal.portal.SameAs(*wanted)) chosen.push_back(portal);
    }
  }
  if (wanted && chosen.empty()) return os::kErrorNotFound;
  uint32_t first_error = os::kErrorSuccess;
  for (const SendTargetPortal& portal : chosen) {
    const uint32_t result = Discover(portal);
    if (first_error == os::kErrorSuccess) first_error = result;
  }
  return first_error;
}

std::vector<SendTargetPortal> InitiatorService::SendTargetPortals() {
  std::lock_guard<std::mutex> lock(lock_);
  return state_->portals();
}

uint32_t InitiatorService::AddStaticTarget(const StaticTarget& target, bool persist) {
  std::lock_guard<std::mutex> lock(lock_);
  if (persist) {
    if (const uint32_t saved = state_->PutStaticTarget(target); saved != os::kErrorSuccess) return saved;
  }
  Known& known = known_[target.name];
  if (!target.alias.empty()) known.alias = target.alias;
  std::erase_if(known.portals, [&](const auto& entry) {
    return entry.second == "Static" && entry.first.SameAs(target.portal);
  });
  known.portals.emplace_back(target.portal, "Static");
  return os::kErrorSuccess;
}

std::vector<std::string> InitiatorService::Targets(bool refresh) {
  if (refresh) RefreshSendTargetPortal(std::nullopt);
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<std::string> names;
  for (const auto& [name, known] : known_) names.push_back(name);
  return names;
}

bool InitiatorService::TargetFacts(const std::string& target_name, std::string* alias,
                                   std::vector<std::pair<Portal, std::string>>* portals) {
  std::lock_guard<std::mutex> lock(lock_);
  const auto found = known_.find(target_name);
  if (found == known_.end()) return false;
  *alias = found->second.alias;
  *portals = found->second.portals;
  return true;
}

std::optional<Portal> InitiatorService::PortalFor(const std::string& target_name) {
  const auto found = known_.find(target_name);
  if (found == known_.end() || found->second.portals.empty()) return std::nullopt;
  return found->second.portals.front().first;
}

void InitiatorService::SetNextIsidQualifier(uint16_t qualifier) {
  std::lock_guard<std::mutex> lock(lock_);
  next_isid_qualifier_ = qualifier;
}

std::optional<Isid> InitiatorService::NextIsid() {
  std::set<uint16_t> held;
  for (const auto& [id, session] : sessions_) held.insert(session->settings().isid.qualifier);
  for (const auto& session : logging_in_) held.insert(session->settings().isid.qualifier);
  for (uint32_t tried = 0; tried <= UINT16_MAX; ++tried) {
    const uint16_t qualifier = next_isid_qualifier_++;
    if (held.count(qualifier) == 0) return Isid{state_->isid_random(), qualifier};
  }
  return std::nullopt;
}

std::shared_ptr<ServiceSession> InitiatorService::NewSession(const LoginRecipe& recipe, const Portal& portal,
                                                             std::string* error, uint32_t* result) {
  LoginSettings settings;
  settings.initiator_name = recipe.initiator_name.empty() ? state_->NodeName() : recipe.initiator_name;
  settings.target_name = recipe.target_name;
  settings.portal_address = portal.address;
  settings.portal_port = portal.port;
  if (recipe.auth_type != kAuthNone) settings.chap = ChapCredentials{recipe.username, recipe.password};
  if (recipe.auth_type == kAuthMutualChap) {
    const std::optional<std::string> secret = recipe.mutual_secret ? recipe.mutual_secret : state_->mutual_secret();
    if (!secret || secret->empty()) {
      *error = "mutual CHAP to '" + recipe.target_name + "' needs the initiator's CHAP secret, and none is set";
      *result = os::kErrorInvalidParameter;
      return nullptr;
    }
    settings.mutual_chap = ChapCredentials{recipe.mutual_name, *secret};
  }
  const std::optional<Isid> isid = NextIsid();
  if (!isid) {
    *error = "login to '" + recipe.target_name + "' not made: every ISID qualifier is held by a live session";
    *result = os::kErrorBusy;
    return nullptr;
  }
  settings.isid = *isid;
  const uint64_t number = next_session_++;
  const UniqueId session_id{adapter_unique_, number};
  const UniqueId connection_id{adapter_unique_, number | (uint64_t(1) << 63)};
  auto luns_found = [this](ServiceSession& session, const std::vector<uint8_t>& luns) { AssignPorts(session, luns); };
  return std::make_shared<ServiceSession>(session_id, connection_id, std::move(settings), recipe.informational, log_,
                                          luns_found, retry_limit_ms_);
}

uint32_t InitiatorService::Login(const LoginRecipe& given, bool persistent, UniqueId* session_id,
                                 UniqueId* connection_id) {
  LoginRecipe recipe = given;
  std::shared_ptr<ServiceSession> session;
  std::shared_ptr<ServiceLog> log;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!running_) return kStatusServiceNotRunning;
    log = log_;
    if (!recipe.portal) recipe.portal = PortalFor(recipe.target_name);
    if (!recipe.portal) {
      log_->Write("login to '" + recipe.target_name + "': no portal is known for the target");
      return os::kErrorNotFound;
    }
    if (persistent) {
      const uint32_t saved = state_->PutPersistentLogin(recipe);
      if (saved == os::kErrorSuccess) {
        log_->Write("persistent login to '" + recipe.target_name + "' at " + PortalText(*recipe.portal) + " recorded");
      }
      return saved;
    }
    std::string error;
    uint32_t refused = os::kErrorSuccess;
    session = NewSession(recipe, *recipe.portal, &error, &refused);
    if (!session) {
      log_->Write(error);
      return refused;
    }
    logging_in_.insert(session);
  }
  std::unique_ptr<Connection> connection;
  std::string reason;
  const os::ErrorCode result = Connection::Open(session->settings(), &connection, &reason);
  if (result != os::kErrorSuccess) {
    std::lock_guard<std::mutex> lock(lock_);
    logging_in_.erase(session);
    log->Write(reason + " (error " + std::to_string(result) + ")");
    return result;
  }
  session->StartWith(std::move(connection));
  {
    std::lock_guard<std::mutex> lock(lock_);
    logging_in_.erase(session);
    if (running_) {
      sessions_[{session->session_id().AdapterUnique, session->session_id().AdapterSpecific}] = session;
      log_->Write("session to '" + recipe.target_name + "' at " + PortalText(*recipe.portal) + " logged in as '" +
                  session->settings().initiator_name + "'");
      *session_id = session->session_id();
      *connection_id = session->connection_id();
      return os::kErrorSuccess;
    }
  }
  session->Logout();  // the service stopped meanwhile
  return kStatusServiceNotRunning;
}

uint32_t InitiatorService::Logout(const UniqueId& session_id) {
  std::shared_ptr<ServiceSession> session;
  {
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = sessions_.find({session_id.AdapterUnique, session_id.AdapterSpecific});
    if (found == sessions_.end()) return kStatusInvalidSessionId;
    session = found->second;
    sessions_.erase(found);
    std::erase_if(ports_, [&](const auto& entry) { return entry.second.session.lock() == session; });
    std::erase(replayed_, session);
    log_->Write("session to '" + session->settings().target_name + "' logged out");
  }
  session->Logout();
  return os::kErrorSuccess;
}

std::vector<std::shared_ptr<ServiceSession>> InitiatorService::Sessions() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<std::shared_ptr<ServiceSession>> sessions;
  for (const auto& [id, session] : sessions_) sessions.push_back(session);
  return sessions;
}

std::shared_ptr<ServiceSession> InitiatorService::FindSession(const UniqueId& session_id) {
  std::lock_guard<std::mutex> lock(lock_);
  const auto found = sessions_.find({session_id.AdapterUnique, session_id.AdapterSpecific});
  return found == sessions_.end() ? nullptr : found->second;
}

std::vector<PortBinding> InitiatorService::Devices(const std::shared_ptr<ServiceSession>& session) {
  const uint32_t queries = session->CountDeviceQuery();
  std::lock_guard<std::mutex> lock(lock_);
  if (hooks_.DeviceDelayQueries == kEveryCall || queries <= hooks_.DeviceDelayQueries) return {};
  std::vector<PortBinding> devices;
  for (const auto& [port, binding] : ports_) {
    if (binding.session.lock() == session) devices.push_back(binding);
  }
  return devices;
}

void InitiatorService::AssignPorts(ServiceSession& session, const std::vector<uint8_t>& luns) {
  std::lock_guard<std::mutex> lock(lock_);
  for (const uint8_t lun : luns) {
    uint32_t port = kFirstPortNumber;
    while (port <= kLastPortNumber && ports_.count(uint8_t(port)) != 0) ++port;
    if (port > kLastPortNumber) {
      if (log_) log_->Write("no port number is left for LUN " + std::to_string(lun) + " of '" +
                            session.settings().target_name + "'");
      return;
    }
    ports_[uint8_t(port)] = PortBinding{session.weak_from_this(), ScsiAddress{sizeof(ScsiAddress), uint8_t(port), 0, 0, lun}};
  }
}

std::vector<LoginRecipe> InitiatorService::PersistentLogins() {
  std::lock_guard<std::mutex> lock(lock_);
  return state_->persistent_logins();
}

uint32_t InitiatorService::RemovePersistentTarget(const std::string& target_name, const std::optional<Portal>& portal) {
  std::lock_guard<std::mutex> lock(lock_);
  os::ErrorCode saved = os::kErrorSuccess;
  if (!state_->RemovePersistentLogins(target_name, portal, &saved)) return os::kErrorNotFound;
  if (saved == os::kErrorSuccess) log_->Write("persistent login to '" + target_name + "' removed");
  return saved;
}

std::optional<PortBinding> InitiatorService::Port(uint8_t port_number) {
  std::lock_guard<std::mutex> lock(lock_);
  const auto found = ports_.find(port_number);
  if (found == ports_.end()) return std::nullopt;
  return found->second;
}

}  // namespace initiator::service
