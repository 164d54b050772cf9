// The engine's record of its connections and logged-in sessions: hands out TSIHs, reinstates
// a session that an initiator logs in to again with the same ISID, and closes connections
// for a target cold reset, for the host (sessions it picks by what they are) or when the engine
// stops.
// Thread-safe; connections register from their own threads.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace storage_service::iscsi {

class Connection;

class SessionRegistry {
 public:
  SessionRegistry() = default;
  SessionRegistry(const SessionRegistry&) = delete;
  SessionRegistry& operator=(const SessionRegistry&) = delete;

  // A connection's thread is about to be made: from now on CloseAllAndWait waits for its
  // Ended, even before the thread has run far enough to Join. Called on the accepting thread,
  // in the order the connections were accepted: returns the connection's place in that order,
  // which its Join passes on.
  uint64_t Starting();
  // A connection has started; false once the engine stops (the connection must end at once).
  bool Join(Connection* connection, uint64_t arrival);
  // The connection is about to be destroyed: no more calls reach it.
  void Detach(Connection* connection);
  // Its thread is done with it; Stop may return once all have ended.
  void Ended();

  // Who a session is: its initiator, from which address, on which target, through which of the
  // service's addresses (numeric, no port), and the CHAP name it proved (empty without one), a
  // partner link's when `partner_link`. A plain value.
  struct Identity {
    std::string initiator_name;
    std::string initiator_address;
    std::string target_name;
    std::string portal_address;
    std::string chap_user;
    bool partner_link = false;
  };

  // Admits a logged-in session and returns its TSIH. A live session of the same initiator,
  // ISID and target is closed first (reinstatement), unless its connection was accepted after
  // this one: this login is then one the initiator gave up and replaced, which its thread came
  // to late, and 0 is returned with nothing closed and nothing admitted.
  uint16_t Admit(Connection* connection, Identity identity, const std::array<uint8_t, 6>& isid);
  bool HasSession(uint16_t tsih);

  // Closes every connection logged in to the target.
  void CloseTarget(const std::string& target_name);
  // Closes the sessions on the target (name compared without regard to case) that `ends`
  // picks, and returns their initiators' names, once their connections have ended (their LUNs
  // no longer know them) or `wait` has passed.
  std::vector<std::string> CloseSessions(std::string_view target_name,
                                         const std::function<bool(const Identity&)>& ends,
                                         std::chrono::milliseconds wait);
  // Closes the sessions of every target that `ends` picks, as CloseSessions does, and returns
  // who they were. `ends` is asked without the registry's lock (it may take its time, a DNS
  // look-up among it), about the sessions logged in when the call began; logins and logouts go
  // on meanwhile.
  std::vector<Identity> CloseSessionsWhere(const std::function<bool(const Identity&)>& ends,
                                           std::chrono::milliseconds wait);
  // Aborts the commands of `lun` that are with a backend in the sessions on the target (name
  // compared without regard to case) of the initiators that `aborts` picks by name, without
  // waiting for them (Connection::AbortLunTasksForOtherSession); returns how many it aborted.
  size_t AbortLunTasks(std::string_view target_name, uint64_t lun,
                       const std::function<bool(std::string_view)>& aborts);
  // Closes every connection and waits until their threads have ended.
  void CloseAllAndWait();

 private:
  struct Entry {
    Connection* connection;
    uint64_t arrival;  // the connection's place in the order of accepting
    uint16_t tsih;     // 0 until admitted
    Identity identity;
    std::array<uint8_t, 6> isid;
  };

  std::mutex mutex_;
  std::condition_variable ended_;
  std::vector<Entry> entries_;
  size_t running_ = 0;
  uint64_t arrivals_ = 0;
  bool stopping_ = false;
  uint16_t next_tsih_ = 1;
};

}  // namespace storage_service::iscsi
