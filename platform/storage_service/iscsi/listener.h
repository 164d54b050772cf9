// The running part of a TargetEngine: the listening socket, its accept thread and the
// registry of the connections it started. Owned by the engine; Stop from the owner's thread.
//
// Connections are capped in all and per initiator address (EngineSettings); one over a cap, or
// one whose thread cannot be made, is closed at once and logged, and the engine goes on.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>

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
  // Counts a connection from `peer`; false with `why` when a cap is reached.
  bool TakeSlot(const std::string& peer, std::string* why);
  void ReleaseSlot(const std::string& peer);
  void Log(LogSeverity severity, const std::string& line) const;

  TargetCatalogue& catalogue_;
  const EngineSettings& settings_;
  TcpListenSocket socket_;
  SessionRegistry registry_;
  std::thread accepting_;
  std::mutex slots_mutex_;  // guards the counts below
  std::map<std::string, uint32_t> per_peer_;  // open connections by initiator address
  uint32_t open_ = 0;
  bool refusing_ = false;  // the last connection was refused: the next refusals are not logged
  // The last connection reached an address the service does not serve: the next such are not
  // logged. The accepting thread's own.
  bool refusing_unserved_ = false;
};

}  // namespace storage_service::iscsi
