#include "platform/storage_service/control/control_listener.h"

#include <utility>

#include "platform/os/error.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/storage_service/control/control_connection.h"

namespace storage_service::control {

ControlListener::ControlListener(ControlSettings settings)
    : ControlListener(std::move(settings), MakeServiceCommandTable()) {}

ControlListener::ControlListener(ControlSettings settings, CommandTable table)
    : settings_(std::move(settings)), table_(std::move(table)) {}

ControlListener::~ControlListener() { Stop(); }

bool ControlListener::OpenPort(os::Socket* socket, std::uint16_t port, const char* what,
                               std::uint16_t* bound, std::string* error) {
  os::ErrorCode code = socket->Create(os::SocketKind::kStream);
  if (code == os::kErrorSuccess) code = socket->SetReuseAddress(true);
  if (code == os::kErrorSuccess) code = socket->Listen(settings_.listenAddress, port, 64);
  if (code != os::kErrorSuccess) {
    *error = std::string("cannot listen for the ") + what + " on " +
             os::FormatIpv4(settings_.listenAddress) + ":" + std::to_string(port) + ": " +
             os::ErrorText(code) + " (" + std::to_string(code) + ")";
    socket->Close();
    return false;
  }
  *bound = socket->LocalPort();
  return true;
}

bool ControlListener::Start(std::string* error) {
  if (accounts_) {
    *error = "the control listener is already running";
    return false;
  }
  accounts_ = ControlAccounts::Open(settings_.dataFolder, settings_.initialPassword, error);
  if (!accounts_) return false;
  if (!OpenPort(&controlSocket_, settings_.controlPort, "control port", &controlPort_, error) ||
      !OpenPort(&serviceSocket_, settings_.servicePort, "service channel", &servicePort_,
                error)) {
    controlSocket_.Close();
    accounts_.reset();
    controlPort_ = servicePort_ = 0;
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = false;
  }
  controlAcceptor_ = std::thread([this] { AcceptLoop(&controlSocket_); });
  serviceAcceptor_ = std::thread([this] { AcceptLoop(&serviceSocket_); });
  return true;
}

void ControlListener::AcceptLoop(os::Socket* socket) {
  for (;;) {
    os::Socket client;
    if (socket->Accept(&client) != os::kErrorSuccess) {
      std::lock_guard<std::mutex> hold(lock_);
      if (stopping_) return;
      continue;  // a failed accept (out of descriptors, ...) does not end the service
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return;
    ReapFinished();
    auto connection =
        std::make_shared<ControlConnection>(std::move(client), table_, *accounts_, settings_);
    connections_.push_back({connection, std::thread([connection] { connection->Run(); })});
  }
}

void ControlListener::ReapFinished() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->connection->IsFinished()) {
      it->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void ControlListener::Stop() {
  if (!accounts_) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  controlSocket_.Shutdown();
  serviceSocket_.Shutdown();
  controlAcceptor_.join();
  serviceAcceptor_.join();
  std::list<Running> connections;
  {
    std::lock_guard<std::mutex> hold(lock_);
    connections.swap(connections_);
  }
  for (Running& running : connections) running.connection->Shutdown();
  for (Running& running : connections) running.thread.join();
  controlSocket_.Close();
  serviceSocket_.Close();
  accounts_.reset();
}

}  // namespace storage_service::control
