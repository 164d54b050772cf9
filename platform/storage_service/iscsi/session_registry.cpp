#include "platform/storage_service/iscsi/session_registry.h"

#include <algorithm>

#include "platform/storage_service/iscsi/connection.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace storage_service::iscsi {

void SessionRegistry::Starting() {
  std::lock_guard lock(mutex_);
  ++running_;
}

bool SessionRegistry::Join(Connection* connection) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  entries_.push_back(Entry{connection, 0, {}, {}, {}, {}, false});
  return true;
}

void SessionRegistry::Detach(Connection* connection) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.connection == connection; });
  ended_.notify_all();
}

void SessionRegistry::Ended() {
  std::lock_guard lock(mutex_);
  --running_;
  ended_.notify_all();
}

uint16_t SessionRegistry::Admit(Connection* connection, const std::string& initiator_name,
                                const std::array<uint8_t, 6>& isid,
                                const std::string& target_name, const std::string& chap_user,
                                bool partner_link) {
  std::lock_guard lock(mutex_);
  for (Entry& entry : entries_) {
    if (entry.connection != connection && entry.tsih != 0 &&
        entry.initiator_name == initiator_name && entry.isid == isid &&
        entry.target_name == target_name) {
      entry.connection->RequestClose();
    }
  }
  auto in_use = [&](uint16_t tsih) {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.tsih == tsih; });
  };
  while (next_tsih_ == 0 || in_use(next_tsih_)) ++next_tsih_;
  const uint16_t tsih = next_tsih_++;
  for (Entry& entry : entries_) {
    if (entry.connection == connection) {
      entry = Entry{connection, tsih, initiator_name, isid, target_name, chap_user, partner_link};
    }
  }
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
    if (entry.tsih != 0 && entry.target_name == target_name) entry.connection->RequestClose();
  }
}

std::vector<std::string> SessionRegistry::CloseSessions(
    std::string_view target_name, const std::function<bool(const SessionOf&)>& ends,
    std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // A session is known by its connection and TSIH together: a connection object made later
  // at the same address has another TSIH.
  std::vector<std::pair<Connection*, uint16_t>> closed;
  std::vector<std::string> initiators;
  for (Entry& entry : entries_) {
    if (entry.tsih == 0 || !ssc::EqualsNoCase(entry.target_name, target_name) ||
        !ends(SessionOf{entry.initiator_name, entry.chap_user, entry.partner_link})) {
      continue;
    }
    entry.connection->RequestClose();
    closed.emplace_back(entry.connection, entry.tsih);
    initiators.push_back(entry.initiator_name);
  }
  ended_.wait_for(lock, wait, [&] {
    return std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
      return std::find(closed.begin(), closed.end(), std::pair{e.connection, e.tsih}) != closed.end();
    });
  });
  return initiators;
}

size_t SessionRegistry::AbortLunTasks(std::string_view target_name, uint64_t lun,
                                      const std::function<bool(std::string_view)>& aborts) {
  // The lock keeps every connection it reaches from being detached and destroyed meanwhile.
  std::lock_guard lock(mutex_);
  size_t aborted = 0;
  for (Entry& entry : entries_) {
    if (entry.tsih == 0 || !ssc::EqualsNoCase(entry.target_name, target_name) ||
        !aborts(entry.initiator_name)) {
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
  ended_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace storage_service::iscsi
