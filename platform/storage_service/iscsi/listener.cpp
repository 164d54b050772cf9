#include "platform/storage_service/iscsi/listener.h"

#include "platform/storage_service/iscsi/connection.h"

namespace storage_service::iscsi {

Listener::Listener(TargetCatalogue& catalogue, const EngineSettings& settings)
    : catalogue_(catalogue), settings_(settings) {}

Listener::~Listener() { Stop(); }

bool Listener::Start(std::string* error) {
  if (!socket_.Open(settings_.listen_address, settings_.port, error)) return false;
  accepting_ = std::thread([this] { AcceptLoop(); });
  if (settings_.log) {
    settings_.log(LogSeverity::kInfo, "iSCSI target listening on " + settings_.listen_address +
                                          " port " + std::to_string(socket_.port()));
  }
  return true;
}

void Listener::AcceptLoop() {
  while (true) {
    const int fd = socket_.Accept();
    if (fd < 0) return;
    Connection::Start(fd, catalogue_, settings_, registry_);
  }
}

void Listener::Stop() {
  if (!accepting_.joinable()) return;
  socket_.Shutdown();
  accepting_.join();
  registry_.CloseAllAndWait();
}

}  // namespace storage_service::iscsi
