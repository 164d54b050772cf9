// ConnectionAdmission: which connections a listener of the service takes. A connection that has
// not logged in yet counts in a pool of its own, capped lower than the logged-in ones, in all
// and per peer address; it leaves the pool when it logs in (where the logged-in caps are
// checked) or ends. When the pool is full, a newcomer takes the place of the oldest connection
// of the peer that holds the most places in it (never of the newcomer's own peer while that
// peer holds fewer): a flood from some addresses fills the pool only with its own connections
// and gives them up first, so a client from anywhere else still comes in and logs in, and
// nobody who logs in is turned away while the logged-in caps have room.
//
// Thread safety: every operation may be called from any thread; one lock guards the state. The
// listener closes the connection that an arrival names to give way, and tells Leave when a
// connection ends, whatever the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace storage_service {

class ConnectionAdmission {
 public:
  struct Limits {
    size_t logged_in = 256;          // connections that have logged in, in all
    size_t logged_in_per_peer = 32;  // and from one peer address
    size_t pending = 64;             // connections that have not logged in, in all
    size_t pending_per_peer = 8;     // and from one peer address
  };
  using Id = uint64_t;

  struct Arrival {
    std::optional<Id> admitted;  // the newcomer's id, or none when it must be closed
    std::optional<Id> give_way;  // a pending connection to close for it
    std::string why;             // why the newcomer was refused, or the one gave way
  };

  explicit ConnectionAdmission(Limits limits) : limits_(limits) {}
  ConnectionAdmission(const ConnectionAdmission&) = delete;
  ConnectionAdmission& operator=(const ConnectionAdmission&) = delete;

  // A connection from `peer` was accepted: admitted as pending, with the connection that gives
  // way to it when the pool is full, or refused.
  Arrival Arrive(const std::string& peer);
  // The connection has logged in: true when the logged-in caps take it (it leaves the pool),
  // false with `why` when they do not (the caller closes it). True again for one logged in.
  bool LogIn(Id id, std::string* why);
  // The connection has ended (or was never started).
  void Leave(Id id);

  // The connections counted now: pending, and those logged in.
  size_t pending() const;
  size_t logged_in() const;

 private:
  struct Entry {
    std::string peer;
    bool logged_in = false;
    bool giving_way = false;  // told to close: it no longer counts in the pool
  };
  // The pending connections that count (not giving way) from `peer`, or from every peer.
  size_t PendingFrom(const std::string* peer) const;
  size_t LoggedInFrom(const std::string* peer) const;

  const Limits limits_;
  mutable std::mutex lock_;
  std::map<Id, Entry> entries_;  // by id, so in the order of arrival
  Id next_ = 1;
};

}  // namespace storage_service
