#include "platform/storage_service/iscsi/listener.h"

#include <unistd.h>

#include "platform/storage_service/iscsi/connection.h"

namespace storage_service::iscsi {
Listener::Listener(TargetCatalogue& catalogue, const EngineSettings& settings)
    : catalogue_(catalogue), settings_(settings) {}

Listener::~Listener() { Stop(); }

void Listener::Log(LogSeverity severity, const std::string& line) const {
  if (settings_.log) settings_.log(severity, line);
}

bool Listener::Start(std::string* error) {
  if (!socket_.Open(settings_.listen_address, settings_.port, error)) return false;
  accepting_ = std::thread([this] { AcceptLoop(); });
  Log(LogSeverity::kInfo, "iSCSI target listening on " + settings_.listen_address + " port " +
                              std::to_string(socket_.port()));
  return true;
}

bool Listener::TakeSlot(const std::string& peer, std::string* why) {
  std::lock_guard lock(slots_mutex_);
  if (open_ >= settings_.max_connections) {
    *why = std::to_string(open_) + " connections are open, the most allowed";
  } else if (per_peer_[peer] >= settings_.max_connections_per_peer) {
    *why = std::to_string(per_peer_[peer]) +
           " connections from this address are open, the most allowed";
  } else {
    ++open_;
    ++per_peer_[peer];
    refusing_ = false;
    return true;
  }
  if (per_peer_[peer] == 0) per_peer_.erase(peer);
  if (refusing_) why->clear();  // logged once per run of refusals
  refusing_ = true;
  return false;
}

void Listener::ReleaseSlot(const std::string& peer) {
  std::lock_guard lock(slots_mutex_);
  --open_;
  if (--per_peer_[peer] == 0) per_peer_.erase(peer);
}

void Listener::AcceptLoop() {
  while (true) {
    const int fd = socket_.Accept();
    if (fd < 0) return;
    const std::string peer = PeerAddress(fd);
    if (settings_.admits) {
      const std::string local = LocalAddress(fd);
      if (!settings_.admits(local)) {
        close(fd);
        Log(LogSeverity::kInfo, "iSCSI connection from " + peer + " to " + local +
                                    " refused: the service does not listen there");
        continue;
      }
    }
    std::string why;
    if (!TakeSlot(peer, &why)) {
      close(fd);
      if (!why.empty()) {
        Log(LogSeverity::kWarning, "iSCSI connection from " + peer + " refused: " + why +
                                       " (further refusals are not logged until one is admitted)");
      }
      continue;
    }
    if (!Connection::Start(fd, catalogue_, settings_, registry_,
                           [this, peer] { ReleaseSlot(peer); })) {
      ReleaseSlot(peer);
      Log(LogSeverity::kError,
          "iSCSI connection from " + peer + " refused: cannot start its thread");
    }
  }
}

void Listener::Stop() {
  if (!accepting_.joinable()) return;
  socket_.Shutdown();
  accepting_.join();
  registry_.CloseAllAndWait();
}

}  // namespace storage_service::iscsi
