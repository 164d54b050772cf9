/*
 * Shares one entry per server key among the server objects, with the map guarded by the table's
 * mutex and the information text and login by a mutex in each entry. Callers pair AddServer with
 * ReleaseServer, because the entry's own reference count, not the number of SharedPtr holders,
 * decides when it leaves the table. SetLogin stores a salt and a digest, and IsSameLogin repeats
 * the digest with that salt to compare.
 */
#include "automation/model/servers/server_storage.h"

#include "platform/os/crypto.h"

namespace lumivanex {

std::string ServerDescriptor::GetServerInformation() const {
  std::lock_guard<std::mutex> guard(informationLock_);
  return serverInformation_;
}

void ServerDescriptor::SetServerInformation(const std::string& text) {
  std::lock_guard<std::mutex> guard(informationLock_);
  serverInformation_ = text;
}

// Takes no lock itself: SetLogin and IsSameLogin call it with informationLock_ held, and locking
// that std::mutex again on the same thread would be undefined behaviour.
bool ServerDescriptor::DigestLogin(const std::string& login, const std::string& password,
                                   LoginDigest* digest) const {
  os::Digest sha1(os::DigestKind::kSha1);
  // The lengths keep "ab"+"c" apart from "a"+"bc".
  const std::uint64_t lengths[2] = {login.size(), password.size()};
  return sha1.Update(loginSalt_.data(), loginSalt_.size()) && sha1.Update(lengths, sizeof lengths) &&
         sha1.Update(login.data(), login.size()) && sha1.Update(password.data(), password.size()) &&
         sha1.Final(digest->data());
}

// The salt must be drawn before DigestLogin runs, since the digest reads loginSalt_; the && keeps
// that order and skips the digest when no salt was produced.
void ServerDescriptor::SetLogin(const std::string& login, const std::string& password) {
  std::lock_guard<std::mutex> guard(informationLock_);
  // Without a fresh salt or a digest no one can join the login: joining needs the same proof.
  hasLogin_ = os::RandomBytes(loginSalt_.data(), loginSalt_.size()) && DigestLogin(login, password, &loginDigest_);
}

bool ServerDescriptor::IsSameLogin(const std::string& login, const std::string& password) const {
  std::lock_guard<std::mutex> guard(informationLock_);
  LoginDigest digest;
  if (!hasLogin_ || !DigestLogin(login, password, &digest)) return false;
  std::uint8_t difference = 0;  // the same time whatever byte differs
  for (size_t i = 0; i < digest.size(); ++i) difference |= digest[i] ^ loginDigest_[i];
  return difference == 0;
}

void ServerDescriptor::ClearLogin() {
  std::lock_guard<std::mutex> guard(informationLock_);
  hasLogin_ = false;
  loginDigest_.fill(0);
}

ServerStorage& ServerStorage::Instance() {
  // Never destroyed, so no thread and no server object released at process exit (after this
  // library's own statics have ended) can find it gone.
  static ServerStorage* const table = new ServerStorage;
  return *table;
}

void ServerStorage::DestroyInstance() {
  ServerStorage& table = Instance();
  std::lock_guard<std::mutex> guard(table.lock_);
  table.servers_.clear();
}

SharedPtr<ServerDescriptor> ServerStorage::AddServer(const LVHostID& hostID) {
  const std::string key = hostID.GetKey();
  std::lock_guard<std::mutex> guard(lock_);
  auto found = servers_.find(key);
  if (found != servers_.end()) {
    found->second->AddReference();
    return found->second;
  }
  // A new descriptor starts with a count of one, so this path must not call AddReference.
  SharedPtr<ServerDescriptor> entry(new ServerDescriptor(hostID));
  servers_.emplace(key, entry);
  return entry;
}

void ServerStorage::ReleaseServer(const LVHostID& hostID) {
  const std::string key = hostID.GetKey();
  std::lock_guard<std::mutex> guard(lock_);
  auto found = servers_.find(key);
  if (found == servers_.end()) return;
  // Lowering, testing and erasing share one hold of lock_, so AddServer cannot pick up an entry
  // between its count reaching zero and its removal. After two adds of one key the first release
  // leaves 1 and keeps the entry, the second leaves 0 and erases it.
  found->second->ReleaseReference();
  if (found->second->GetReferenceCount() <= 0) servers_.erase(found);
}

SharedPtr<ServerDescriptor> ServerStorage::FindServer(const LVHostID& hostID) const {
  const std::string key = hostID.GetKey();
  std::lock_guard<std::mutex> guard(lock_);
  auto found = servers_.find(key);
  return found == servers_.end() ? SharedPtr<ServerDescriptor>() : found->second;
}

}  // namespace lumivanex
