// The running part of a TargetEngine: the listening socket, its accept thread and the
// registry of the connections it started. Owned by the engine; Stop from the owner's thread.
//
// Connections are capped in all and per initiator address (EngineSettings, ConnectionAdmission):
// those that have not logged in to a target (discovery sessions among them) count apart, with
// lower caps; a newcomer over its address's cap, or one whose thread cannot be made, is closed
// at once and logged, one that finds their pool full takes the place of the oldest of the
// address that holds the most, and a login over the logged-in caps is refused. The engine goes
// on in every case.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/storage_service/admission/connection_admission.h"
#include "platform/storage_service/admission/guess_pacing.h"
#include "platform/storage_service/iscsi/connection.h"
#include "platform/storage_service/iscsi/session_registry.h"
#include "platform/storage_service/iscsi/target_engine.h"
#include "platform/storage_service/iscsi/tcp_socket.h"

namespace storage_service::iscsi {

class Listener {
 public:
  Listener(TargetCatalogue& catalogue, const EngineSettings& settings);
  ~Listener();  // stops
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool Start(std::string* error);
  uint16_t port() const { return socket_.port(); }
  SessionRegistry& registry() { return registry_; }
  void Stop();

 private:
  void AcceptLoop();
  // Serves the accepted socket on a connection of its own, or refuses it (closed, and logged
  // unless memory ran out).
  void Admit(int fd);
  // The handle of a connection admitted from `peer` (the one that gives way to it closed), or
  // null with `why` when its address's cap is reached.
  std::shared_ptr<ConnectionHandle> TakeSlot(const std::string& peer, ConnectionAdmission::Id* id,
                                             std::string* why);
  void ReleaseSlot(ConnectionAdmission::Id id);
  void Log(LogSeverity severity, const std::string& line) const;

  TargetCatalogue& catalogue_;
  const EngineSettings& settings_;
  TcpListenSocket socket_;
  SessionRegistry registry_;
  GuessPacing chap_pacing_;  // of every connection's CHAP answers
  std::thread accepting_;
  ConnectionAdmission admission_;
  std::mutex slots_mutex_;  // guards the members below
  std::map<ConnectionAdmission::Id, std::shared_ptr<ConnectionHandle>> handles_;
  bool refusing_ = false;  // the last connection was refused: the next refusals are not logged
  // The last connection reached an address the service does not serve: the next such are not
  // logged. The accepting thread's own.
  bool refusing_unserved_ = false;
};

}  // namespace storage_service::iscsi
