/*
 * Keeps one ESX host's identity, login and machines, filled from the agent's answers, from the
 * configuration file or by setters. Answers enter through Notify, which changes the model and
 * completes the waiting command under the writer lock. Methods that need the identity call
 * ResolveHost before they take lock_, because it takes resolving_ first and then the writer lock
 * itself. hostKnown_ turns true only under the writer lock and after host_ is written, so whoever
 * sees it set finds a finished identity.
 */
#include "console/backup/model/esx_server.h"

#include <cinttypes>

#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/status_message.h"
#include "console/backup/model/esx_host_resolver.h"
#include "console/backup/model/stored_login.h"
#include "console/services/log_manager.h"
#include "foundation/sync/recursive_reader_scopes.h"
#include "foundation/xml/element.h"

ESXServer::ESXServer(const BackupServerListEntry& entry, const BACKUP_SERVER_CLIENT_INFO& agent)
    : entry_(entry), agent_(agent), hostKnown_(false) {}

// There is no reported host text to look up, so the empty identity counts as known and ResolveHost
// returns at once.
ESXServer::ESXServer() : entry_(), agent_(), hostKnown_(true) {}

void ESXServer::ResolveHost() const {
  if (hostKnown_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> once(resolving_);
  // A caller that waited on resolving_ finds the flag set by the first one and skips a second
  // lookup.
  if (hostKnown_.load(std::memory_order_acquire)) return;
  const HostID resolved = ResolveEsxHostID(entry_.GetHost());
  WriterScope write(lock_);
  // SetHostID and Load do not take resolving_, so either may have set an identity while the lookup
  // ran; theirs is kept and the result discarded.
  if (hostKnown_.load(std::memory_order_relaxed)) return;
  host_ = resolved;
  for (const auto& [name, machine] : machines_) machine->SetHostID(host_);
  // Stored last: the release pairs with the acquire loads, so a thread that sees true without the
  // lock also sees host_ written.
  hostKnown_.store(true, std::memory_order_release);
}

// Does not call ResolveHost, because Notify logs through it with the writer lock held, where no
// name lookup may run.
std::string ESXServer::HostForLog() const {
  return hostKnown_.load(std::memory_order_acquire) ? host_.GetValueText() : entry_.GetHost();
}

bool ESXServer::Save(const xml::XmlElement& parent) const {
  if (!parent.IsValid()) return false;
  ResolveHost();
  ReaderScope read(lock_);
  xml::XmlElement element = xml::XmlElement(parent).AppendChild(kElementName);
  if (!element.IsValid()) return false;
  host_.Save(element);
  element.CreateNodeText("login", login_);
  if (passwordSaved_) element.CreateNodeText("password", password_.GetStoredText());
  return true;
}

bool ESXServer::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  const xml::XmlElement host = element.GetChild(HostID::kElementName);
  if (!host.IsValid()) return false;
  WriterScope write(lock_);
  host_.Load(host);
  hostKnown_.store(true, std::memory_order_release);
  login_ = element.GetChildText("login", "");
  if (LoadStoredPassword(element, "password", StoredPasswordKind::kEsxHost, password_))
    passwordSaved_ = true;
  return true;
}

void ESXServer::Notify(uint32_t code, uint32_t, uint32_t, const void* buffer, uint32_t size,
                       const SharedPtr<QuarlenCommand>& command) {
  const backup_wire::Bytes payload = backup_wire::View(buffer, size);
  WriterScope write(lock_);
  GetLogManager().LogInfo("BackupServer::Notify(host=%s); actionCode = 0x%x, context=%u buffSize=%u",
                          HostForLog().c_str(), code,
                          command.Get() != nullptr ? command->GetContext() : 0u, size);
  switch (code) {
    case OSQ_CLIENT_VHOST_INFO:
      // The count rounds down, so bytes after the last whole record are ignored. The records are
      // merged by name into machines_, which is not cleared first, unlike for an enumerate result.
      StoreMachines(payload, payload.size() / PARAM_OSQ_CLIENT_VHOST_INFO::kSize);
      CompleteCommand(command, QuarlenResponse::kResultSuccess);
      break;
    case OSQ_CLIENT_ESXI_CONNECT_RESULT:
      if (payload.size() < 4) {
        GetLogManager().LogInfo("ESX connect result dropped: %zu bytes, 4 expected",
                                payload.size());
        break;
      }
      connectStatus_ = backup_wire::ReadU32(payload, 0);
      // Either status ends the command: 0 as success, any other value as failed.
      CompleteCommand(command, connectStatus_ != 0 ? QuarlenResponse::kResultFailed
                                                   : QuarlenResponse::kResultSuccess);
      break;
    case OSQ_CLIENT_ESXI_ENUMERATE_RESULT:
      OnEnumerateResult(payload, command);
      break;
    case OSQ_STATUS_MSG:
      // A register command takes its success from a status message too. For another command the
      // status message counts only as a failure, since success comes with its own result message,
      // as in OnEnumerateResult.
      StatusMessageHandling(payload, command,
                            command.Get() != nullptr && command->GetCode() == OSQ_CLIENT_REGISTER_ESXI
                                ? StatusCompletion::kSuccessOrFailure
                                : StatusCompletion::kFailureOnly);
      break;
    default:
      break;
  }
}

void ESXServer::OnConnection(uint32_t, const SharedPtr<QuarlenCommand>&) {}

void ESXServer::OnEnumerateResult(backup_wire::Bytes payload,
                                  const SharedPtr<QuarlenCommand>& command) {
  if (payload.empty()) return;
  // Every field is checked before anything changes: a short answer leaves the machines, the
  // status and the command as they were.
  const std::size_t needed = [&]() -> std::size_t {
    // Each step returns the size needed to read the next field, and 0 once nothing further has to
    // be present.
    if (payload.size() < kEnumerateStatusOffset + 4) return kEnumerateStatusOffset + 4;
    if (backup_wire::ReadU32(payload, kEnumerateStatusOffset) != 0) return 0;
    if (payload.size() < kEnumerateHasMachinesOffset + 4) return kEnumerateHasMachinesOffset + 4;
    if (backup_wire::ReadU32(payload, kEnumerateHasMachinesOffset) == 0) return 0;
    // Count 3 needs 540 + 3 * kSize bytes, computed in 64 bits so that a large count does not wrap
    // at 32. Even count 0 needs 540, so the subspan that is passed to StoreMachines starts within
    // the payload.
    const uint64_t count = backup_wire::ReadU32(payload, kEnumerateCountOffset);
    return kEnumerateMachinesOffset + count * PARAM_OSQ_CLIENT_VHOST_INFO::kSize;
  }();
  if (payload.size() < needed) {
    GetLogManager().LogInfo("ESX enumerate result dropped: %zu bytes needed, %zu received",
                            needed, payload.size());
    return;
  }
  const uint32_t status = backup_wire::ReadU32(payload, kEnumerateStatusOffset);
  const bool hasMachines = status == 0 && backup_wire::ReadU32(payload, kEnumerateHasMachinesOffset) != 0;
  const uint32_t count = backup_wire::ReadU32(payload, kEnumerateCountOffset);
  // An accepted answer replaces the whole list, so it stays empty after a failed status or an
  // answer without machines.
  machines_.clear();
  connectStatus_ = status;
  // A failed enumeration is completed by the status message that reports it, or by its time-out.
  if (status != 0) return;
  if (hasMachines) {
    GetLogManager().LogInfo("ESX server %s 0x%" PRIxPTR " have %d machines",
                            HostForLog().c_str(), reinterpret_cast<uintptr_t>(this),
                            static_cast<int>(count));
    StoreMachines(payload.subspan(kEnumerateMachinesOffset), count);
  }
  CompleteCommand(command, QuarlenResponse::kResultSuccess);
}

void ESXServer::StoreMachines(backup_wire::Bytes records, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    PARAM_OSQ_CLIENT_VHOST_INFO record;
    // The callers guarantee that count whole records are present: Notify divides the size,
    // OnEnumerateResult checks it beforehand.
    record.Assign(records.subspan(i * PARAM_OSQ_CLIENT_VHOST_INFO::kSize));
    SharedPtr<VirtualHostInfo> machine(new VirtualHostInfo(record));
    machine->SetAgentID(GetAgentID());
    // Until the host is resolved its machines wait for the identity that ResolveHost gives them.
    if (hostKnown_.load(std::memory_order_relaxed)) machine->SetHostID(host_);
    // A repeated name replaces the earlier machine, so the last record with that name is kept.
    machines_[machine->GetName()] = machine;
  }
}

HostID ESXServer::GetHostID() const {
  ResolveHost();
  ReaderScope read(lock_);
  return host_;
}

void ESXServer::SetHostID(const HostID& host) {
  WriterScope write(lock_);
  host_ = host;
  hostKnown_.store(true, std::memory_order_release);
}

std::string ESXServer::GetIPAddress() const {
  ResolveHost();
  ReaderScope read(lock_);
  return host_.GetIPAddressText();
}

std::string ESXServer::GetHostName() const {
  ResolveHost();
  ReaderScope read(lock_);
  return host_.GetHostName();
}

void ESXServer::SetIPAddress(const std::string& address) {
  // Resolving first keeps the looked-up host name and sets hostKnown_; otherwise a later lookup
  // would overwrite the address set here.
  ResolveHost();
  WriterScope write(lock_);
  host_.SetIPAddress(WWTIPAddress(address));
}

HostID ESXServer::GetBackupServerHostID() const {
  ReaderScope read(lock_);
  return backupServerHost_;
}

void ESXServer::SetBackupServerHostID(const HostID& host) {
  WriterScope write(lock_);
  backupServerHost_ = host;
}

std::string ESXServer::GetLogin() const {
  ReaderScope read(lock_);
  return login_;
}

std::string ESXServer::GetPassword() const {
  ReaderScope read(lock_);
  return password_.Get();
}

void ESXServer::SetCredentials(const std::string& login, const std::string& password) {
  WriterScope write(lock_);
  login_ = login;
  // passwordSaved_ is left as it is, so Save writes the new password only if saving is already on
  // or is turned on later.
  password_.Set(password);
}

bool ESXServer::IsPasswordSaved() const {
  ReaderScope read(lock_);
  return passwordSaved_;
}

void ESXServer::SetPasswordSaved(bool saved) {
  WriterScope write(lock_);
  passwordSaved_ = saved;
}

int ESXServer::GetState() const {
  ReaderScope read(lock_);
  return state_;
}

void ESXServer::SetState(int state) {
  WriterScope write(lock_);
  state_ = state;
  if (state == kStateNotConnected) machines_.clear();
}

uint32_t ESXServer::GetConnectStatus() const {
  ReaderScope read(lock_);
  return connectStatus_;
}

SharedPtr<VirtualMachineList> ESXServer::GetVirtualMachines() const {
  // Resolved first so that machines stored before the identity was known carry it when handed out.
  // The list is new, but its machines are shared with machines_.
  ResolveHost();
  ReaderScope read(lock_);
  SharedPtr<VirtualMachineList> machines(new VirtualMachineList());
  machines->reserve(machines_.size());
  for (const auto& [name, machine] : machines_) machines->push_back(machine);
  return machines;
}

SharedPtr<VirtualHostInfo> ESXServer::FindVirtualMachine(const std::string& name) const {
  ResolveHost();
  ReaderScope read(lock_);
  const auto found = machines_.find(name);
  return found != machines_.end() ? found->second : SharedPtr<VirtualHostInfo>();
}

void ESXServer::ResetConnectStatus() {
  WriterScope write(lock_);
  // The machines of the previous enumeration stay until a new answer is accepted or SetState
  // clears them.
  connectStatus_ = 0;
}
