/*
 * Keeps one entry per joined connection in entries_ and changes it only under mutex_. A connection
 * is counted by Starting, recorded by Join, given a TSIH by Admit, removed by Detach and counted
 * out by Ended. Closing is a request: the entry stays until the connection's own Detach, so the
 * calls that wait sleep on ended_, which Detach and Ended signal. A TSIH of 0 marks an entry whose
 * login is not complete, and the session walks skip it.
 */
#include "platform/storage_service/iscsi/session_registry.h"

#include <algorithm>

#include "platform/storage_service/iscsi/connection.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace storage_service::iscsi {

uint64_t SessionRegistry::Starting() {
  std::lock_guard lock(mutex_);
  ++running_;
  // The increment comes first, so the first connection gets 1, and a larger number means accepted
  // later. Admit relies on that order.
  return ++arrivals_;
}

bool SessionRegistry::Join(Connection* connection, uint64_t arrival) {
  std::lock_guard lock(mutex_);
  // CloseAllAndWait sets stopping_ and walks entries_ under this same lock. A connection therefore
  // either is in the list for that walk or is refused here; one added after the walk would not be
  // asked to close.
  if (stopping_) return false;
  entries_.push_back(Entry{connection, arrival, 0, {}, {}});
  return true;
}

void SessionRegistry::Detach(Connection* connection) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.connection == connection; });
  // Wakes CloseSessionsWhere, which waits for entries to disappear, not for threads to end.
  ended_.notify_all();
}

void SessionRegistry::Ended() {
  std::lock_guard lock(mutex_);
  // Balances Starting, not Join: a connection whose Join was refused was counted too and must
  // still get here, or CloseAllAndWait would wait for ever.
  --running_;
  ended_.notify_all();
}

uint16_t SessionRegistry::Admit(Connection* connection, Identity identity,
                                const std::array<uint8_t, 6>& isid) {
  std::lock_guard lock(mutex_);
  const auto admitting = std::find_if(entries_.begin(), entries_.end(),
                                      [&](const Entry& e) { return e.connection == connection; });
  // A connection that has not joined, or is already detached, gets 0, the same answer as a login
  // that came too late.
  if (admitting == entries_.end()) return 0;
  const auto same_session = [&](const Entry& e) {
    return e.connection != connection && e.tsih != 0 && e.identity.initiator_name == identity.initiator_name &&
           e.isid == isid && e.identity.target_name == identity.target_name;
  };
  // Logins of one connection after another may end in either order, each on its own thread: the
  // session is the latest connection's, never an abandoned one's that ended last.
  if (std::any_of(entries_.begin(), entries_.end(),
                  [&](const Entry& e) { return same_session(e) && e.arrival > admitting->arrival; })) {
    return 0;
  }
  // The older session keeps its entry and TSIH until it detaches, so both may be listed for a
  // while. Nothing is erased here, which keeps the iterator `admitting` valid for the assignment
  // below. RequestClose runs under mutex_, which is not recursive, so it must not call back into
  // the registry on this thread.
  for (Entry& entry : entries_) {
    if (same_session(entry)) entry.connection->RequestClose();
  }
  // The 16-bit counter wraps, so a number may still belong to a long-lived session. After 65535 it
  // becomes 0, which is skipped because it means not admitted; then 1 is tried, and 2 if 1 is
  // still held.
  auto in_use = [&](uint16_t tsih) {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.tsih == tsih; });
  };
  while (next_tsih_ == 0 || in_use(next_tsih_)) ++next_tsih_;
  const uint16_t tsih = next_tsih_++;
  *admitting = Entry{connection, admitting->arrival, tsih, std::move(identity), isid};
  return tsih;
}

bool SessionRegistry::HasSession(uint16_t tsih) {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.tsih == tsih; });
}

void SessionRegistry::CloseTarget(const std::string& target_name) {
  std::lock_guard lock(mutex_);
  for (Entry& entry : entries_) {
    if (entry.tsih != 0 && entry.identity.target_name == target_name) entry.connection->RequestClose();
  }
}

std::vector<std::string> SessionRegistry::CloseSessions(
    std::string_view target_name, const std::function<bool(const Identity&)>& ends,
    std::chrono::milliseconds wait) {
  std::vector<std::string> initiators;
  const std::vector<Identity> closed = CloseSessionsWhere(
      [&](const Identity& session) {
        // The name is tested first, so `ends` is asked just about sessions on this target.
        return ssc::EqualsNoCase(session.target_name, target_name) && ends(session);
      },
      wait);
  for (const Identity& session : closed) initiators.push_back(session.initiator_name);
  return initiators;
}

std::vector<SessionRegistry::Identity> SessionRegistry::CloseSessionsWhere(
    const std::function<bool(const Identity&)>& ends, std::chrono::milliseconds wait) {
  // A session is known by its connection and TSIH together: a connection object made later
  // at the same address has another TSIH.
  using Key = std::pair<Connection*, uint16_t>;
  // Identities are copied because entries_ may grow, shrink or move its elements while the lock is
  // released for the `ends` calls.
  std::vector<std::pair<Key, Identity>> sessions;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
      if (entry.tsih != 0) sessions.push_back({{entry.connection, entry.tsih}, entry.identity});
    }
  }
  std::erase_if(sessions, [&](const auto& session) { return !ends(session.second); });
  std::unique_lock lock(mutex_);
  std::vector<Key> closed;
  std::vector<Identity> identities;
  // The choice was made on copies, so each pick is looked up again under the lock before its
  // connection pointer is used.
  for (auto& [picked, identity] : sessions) {
    const Key key = picked;
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
      return e.connection == key.first && e.tsih == key.second;
    });
    if (entry == entries_.end()) continue;  // it ended meanwhile
    entry->connection->RequestClose();
    closed.push_back(key);
    identities.push_back(std::move(identity));
  }
  // Waiting releases the lock, without which no Detach could get in. With nothing closed, or a
  // wait of 0, this returns without sleeping; after a timeout the identities are still returned,
  // though some connections may remain.
  ended_.wait_for(lock, wait, [&] {
    return std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
      return std::find(closed.begin(), closed.end(), Key{e.connection, e.tsih}) != closed.end();
    });
  });
  return identities;
}

size_t SessionRegistry::AbortLunTasks(std::string_view target_name, uint64_t lun,
                                      const std::function<bool(std::string_view)>& aborts) {
  // The lock keeps every connection it reaches from being detached and destroyed meanwhile.
  std::lock_guard lock(mutex_);
  size_t aborted = 0;
  for (Entry& entry : entries_) {
    // `aborts` is called with mutex_ held, unlike `ends` above, so it must be quick and must not
    // call the registry.
    if (entry.tsih == 0 || !ssc::EqualsNoCase(entry.identity.target_name, target_name) ||
        !aborts(entry.identity.initiator_name)) {
      continue;
    }
    aborted += entry.connection->AbortLunTasksForOtherSession(lun);
  }
  return aborted;
}

void SessionRegistry::CloseAllAndWait() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  for (Entry& entry : entries_) entry.connection->RequestClose();
  // Waits on running_ and not on an empty entries_, since a thread may be counted before it joins
  // and still be running after it detaches. A connection's own thread must not call this: its
  // count could not drop while it waits.
  ended_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace storage_service::iscsi
