/*
 * Decides which connections may wait to log in and which may be logged in, by counting entries in
 * one map under one lock. Arrive adds a pending entry, LogIn turns it into a logged-in one and
 * Leave removes it. The counts are worked out from the map when needed, so there are no totals to
 * keep in step. The private counting helpers expect the lock to be held already.
 */
#include "platform/storage_service/admission/connection_admission.h"

namespace storage_service {

size_t ConnectionAdmission::PendingFrom(const std::string* peer) const {
  size_t count = 0;
  for (const auto& [id, entry] : entries_) {
    if (!entry.logged_in && !entry.giving_way && (peer == nullptr || entry.peer == *peer)) ++count;
  }
  return count;
}

size_t ConnectionAdmission::LoggedInFrom(const std::string* peer) const {
  size_t count = 0;
  for (const auto& [id, entry] : entries_) {
    if (entry.logged_in && (peer == nullptr || entry.peer == *peer)) ++count;
  }
  return count;
}

ConnectionAdmission::Arrival ConnectionAdmission::Arrive(const std::string& peer) {
  std::lock_guard<std::mutex> hold(lock_);
  Arrival arrival;
  const size_t own = PendingFrom(&peer);
  if (own >= limits_.pending_per_peer) {
    arrival.why = std::to_string(own) + " connections from this address have not logged in, the most allowed";
    return arrival;
  }
  if (PendingFrom(nullptr) >= limits_.pending) {
    // The peer that holds the most places gives its oldest up, unless the newcomer's own peer
    // would then hold as many as it: a flood cannot take places from those who hold fewer.
    std::map<std::string, size_t> held;
    for (const auto& [id, entry] : entries_) {
      if (!entry.logged_in && !entry.giving_way) ++held[entry.peer];
    }
    // Points at a key of `held`, which stays put while that map lives. The strict comparison
    // leaves a tie to the first address in string order.
    const std::string* most = nullptr;
    for (const auto& [holder, count] : held) {
      if (most == nullptr || count > held[*most]) most = &holder;
    }
    // With `own` 0, a largest holder of 3 must give a place up, but a largest holder of 1 is an
    // equal and the newcomer is refused.
    if (most == nullptr || held[*most] <= own + 1) {
      arrival.why = std::to_string(limits_.pending) + " connections have not logged in, the most allowed";
      return arrival;
    }
    for (auto& [id, entry] : entries_) {
      if (entry.logged_in || entry.giving_way || entry.peer != *most) continue;
      // The entry stays until Leave but stops counting at once, so the newcomer brings the pool
      // back to its cap and no later arrival picks this entry again.
      entry.giving_way = true;
      arrival.give_way = id;
      arrival.why = "the oldest connection from " + entry.peer + " that had not logged in gave way";
      break;
    }
  }
  arrival.admitted = next_++;
  entries_[*arrival.admitted] = Entry{peer};
  return arrival;
}

bool ConnectionAdmission::LogIn(Id id, std::string* why) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = entries_.find(id);
  if (found == entries_.end()) {
    *why = "the connection has ended";
    return false;
  }
  // Tested before the caps, or a repeated login could be refused because of its own entry.
  if (found->second.logged_in) return true;
  const size_t all = LoggedInFrom(nullptr), own = LoggedInFrom(&found->second.peer);
  if (all >= limits_.logged_in) {
    *why = std::to_string(all) + " connections are logged in, the most allowed";
    return false;
  }
  if (own >= limits_.logged_in_per_peer) {
    *why = std::to_string(own) + " connections from this address are logged in, the most allowed";
    return false;
  }
  found->second.logged_in = true;
  return true;
}

void ConnectionAdmission::Leave(Id id) {
  std::lock_guard<std::mutex> hold(lock_);
  // An unknown id is ignored, so a second Leave changes nothing.
  entries_.erase(id);
}

size_t ConnectionAdmission::pending() const {
  std::lock_guard<std::mutex> hold(lock_);
  return PendingFrom(nullptr);
}

size_t ConnectionAdmission::logged_in() const {
  std::lock_guard<std::mutex> hold(lock_);
  return LoggedInFrom(nullptr);
}

}  // namespace storage_service
