// The running part of a TargetEngine: the listening socket, its accept thread and the
// registry of the connections it started. Owned by the engine; Stop from the owner's thread.
#pragma once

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

  TargetCatalogue& catalogue_;
  const EngineSettings& settings_;
  TcpListenSocket socket_;
  SessionRegistry registry_;
  std::thread accepting_;
};

}  // namespace storage_service::iscsi
