/*
 * Keeps two independent maps under one recursive mutex: refresh records and reply digests. A
 * refresh cycle asks IsUpdateNeeded, then calls MarkRefreshed, which works only for hosts added
 * before. Digests need no record and outlive its removal or renaming until ClearReplyDigests drops
 * them. The shared instance at the end has its own mutex, which guards its creation and release
 * but not its use.
 */
#include "console/model/update_manager.h"

#include <memory>

#include "console/model/connections_storage.h"
#include "platform/os/clock.h"

namespace {

uint64_t Now() { return os::CurrentClock().MonotonicMilliseconds(); }

// Guards only the pointer below; calls on the manager itself are covered by its own mutex_.
std::mutex managerMutex;
std::unique_ptr<UpdateManager> manager;

}  // namespace

void UpdateManager::AddHost(const std::string& key) {
  if (key.empty()) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SharedPtr<HostInfo> record(new HostInfo());
  record->key = key;
  records_[key] = record;
}

// The lock is taken anew for each host, so another thread may see the list half filled. A host
// that already has a record loses its last update and its request, as AddHost replaces the record.
void UpdateManager::AddAllHosts() {
  ConnectionsStorage& store = GetConnectionsStorage();
  for (int index = 0; index < store.GetCount(); ++index) {
    const SharedPtr<Connection> connection = store.GetConnectionAt(index);
    if (connection.Get() != nullptr) AddHost(connection->GetHostID().GetValueText());
  }
}

void UpdateManager::RemoveHost(const std::string& key) {
  if (key.empty()) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  records_.erase(key);
}

void UpdateManager::RenameHost(const std::string& oldKey, const std::string& newKey) {
  if (oldKey.empty() || newKey.empty()) return;
  // Held across both calls so that no thread sees the moment when neither key has a record.
  // RemoveHost and AddHost lock the same mutex again, which is why it has to be recursive.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  RemoveHost(oldKey);
  AddHost(newKey);
}

bool UpdateManager::HasHost(const std::string& key) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return !key.empty() && records_.count(key) != 0;
}

void UpdateManager::SetUpdateRequired(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = records_.find(key);
  if (found != records_.end()) found->second->updateRequired = true;
}

void UpdateManager::MarkRefreshed(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = records_.find(key);
  // An unknown host is left unknown: a refresh that ends after its host was removed does not bring
  // the record back.
  if (found == records_.end()) return;
  found->second->lastUpdate = Now();
  found->second->updateRequired = false;
}

uint64_t UpdateManager::GetLastUpdate(const std::string& key) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = records_.find(key);
  return found != records_.end() ? found->second->lastUpdate : 0;
}

bool UpdateManager::IsUpdateNeeded(const std::string& key) const {
  if (key.empty()) return false;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = records_.find(key);
  if (found == records_.end() || found->second->updateRequired) return true;
  const uint64_t now = Now();
  const uint64_t last = found->second->lastUpdate;
  // The distance is taken in whichever direction is positive, since a plain unsigned now - last
  // would wrap to a huge age if the clock stood behind the mark. With last 5000 and now 4000 the
  // age is 1000, so no update is due. The comparison below is strict: 30000 is not yet due, 30001
  // is.
  const uint64_t age = now >= last ? now - last : last - now;
  return age > kRefreshAgeMilliseconds;
}

// The caller must hold mutex_, and may use the reference only while holding it, since
// ClearReplyDigests can erase the entry. Looking up an unknown key creates its empty map.
UpdateManager::Digests& UpdateManager::DigestsOf(const std::string& key) {
  SharedPtr<Digests>& digests = digests_[key];
  if (digests.Get() == nullptr) digests.Reset(new Digests());
  return *digests;
}

SharedPtr<UpdateManager::Digest> UpdateManager::GetReplyDigest(const std::string& key,
                                                               const std::string& command) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SharedPtr<Digest>& digest = DigestsOf(key)[command];
  if (digest.Get() == nullptr) digest.Reset(new Digest{});
  // The copy is made under the lock, so the caller can read it afterwards without one, and
  // changing it does not touch the stored digest.
  return SharedPtr<Digest>(new Digest(*digest));
}

void UpdateManager::SetReplyDigest(const std::string& key, const std::string& command,
                                   const Digest* digest) {
  if (digest == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  DigestsOf(key)[command] = SharedPtr<Digest>(new Digest(*digest));
}

void UpdateManager::ClearReplyDigests(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  digests_.erase(key);
}

UpdateManager& GetUpdateManager() {
  std::lock_guard<std::mutex> lock(managerMutex);
  if (!manager) manager = std::make_unique<UpdateManager>();
  return *manager;
}

void ReleaseUpdateManager() {
  // Declared before the lock so that it is destroyed after the lock is released: the manager's
  // destructor then runs without managerMutex. References from GetUpdateManager are invalid from
  // then on, and a later call would make a new, empty manager.
  std::unique_ptr<UpdateManager> gone;
  std::lock_guard<std::mutex> lock(managerMutex);
  gone = std::move(manager);
}
