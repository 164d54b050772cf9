#include "platform/storage_service/control/control_listener.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/log_unless_out_of_memory.h"
#include "platform/os/net.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/storage_service/control/control_connection.h"

namespace storage_service::control {
namespace {

// How long an acceptor waits after a failed accept (out of descriptors or memory) unless a
// connection ends sooner: retrying at once would fail the same way and spin.
constexpr std::chrono::milliseconds kAcceptBackOff{200};

}  // namespace

ControlListener::ControlListener(ControlSettings settings)
    : ControlListener(std::move(settings), MakeServiceCommandTable()) {}

ControlListener::ControlListener(ControlSettings settings, CommandTable table)
    : settings_(std::move(settings)),
      table_(std::move(table)),
      admission_({settings_.maxConnections, settings_.maxConnectionsPerPeer,
                  settings_.maxPendingConnections, settings_.maxPendingConnectionsPerPeer}) {}

ControlListener::~ControlListener() { Stop(); }

void ControlListener::Log(const std::string& line) const {
  if (settings_.log) settings_.log(line);
}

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

bool ControlListener::OpenPorts(std::string* error) {
  if (OpenPort(&controlSocket_, settings_.controlPort, "control port", &controlPort_, error) &&
      OpenPort(&serviceSocket_, settings_.servicePort, "service channel", &servicePort_, error)) {
    return true;
  }
  controlSocket_.Close();
  controlPort_ = servicePort_ = 0;
  return false;
}

bool ControlListener::Start(std::string* error) {
  if (accounts_) {
    *error = "the control listener is already running";
    return false;
  }
  accounts_ = ControlAccounts::Open(settings_.dataFolder, settings_.initialPassword, error);
  if (!accounts_) return false;
  // An interface set through the protocol takes effect here, at the start after the change.
  // One that cannot be listened on (an address the machine does not have, a port that is
  // taken) gives way to the one this start was given: a setting must never keep the service,
  // and with it the way to change the setting back, from coming up.
  const os::Ipv4Address givenAddress = settings_.listenAddress;
  const std::uint16_t givenPort = settings_.controlPort;
  const ControlCredentials stored = accounts_->Get();
  const auto address = os::ParseIpv4(stored.controlInterface);
  const auto port = ParsePort(stored.controlPort);
  if (address) settings_.listenAddress = *address;
  if (port) settings_.controlPort = *port;
  bool open = OpenPorts(error);
  if (!open && (address || port)) {
    Log("the control interface set through the protocol is not taken (" + *error + "); listening on " +
        os::FormatIpv4(givenAddress) + " as started");
    settings_.listenAddress = givenAddress;
    settings_.controlPort = givenPort;
    open = OpenPorts(error);
  }
  if (!open) {
    accounts_.reset();
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = false;
  }
  try {
    reaper_ = std::thread([this] { ReapLoop(); });
    controlAcceptor_ = std::thread([this] { AcceptLoop(&controlSocket_); });
    serviceAcceptor_ = std::thread([this] { AcceptLoop(&serviceSocket_); });
  } catch (const std::system_error& refused) {
    // The machine has no thread left: the listener does not come up, and what did start ends.
    *error = std::string("cannot start the control listener's threads: ") + refused.what();
    Stop();
    return false;
  }
  return true;
}

void ControlListener::AcceptLoop(os::Socket* socket) {
  for (;;) {
    os::Socket client;
    const os::ErrorCode code = socket->Accept(&client);
    std::unique_lock<std::mutex> hold(lock_);
    if (stopping_) return;
    if (code == os::kErrorSuccess) {
      acceptFailing_ = false;
      try {
        Admit(std::move(client));
      } catch (const std::bad_alloc&) {
        // Memory ran out in the admission's own records: this client is refused (its socket
        // closed), unlogged, as the log line would need memory too; the listener goes on.
      }
      continue;
    }
    if (!acceptFailing_) {
      Log("cannot accept a connection: " + os::ErrorText(code) + " (" + std::to_string(code) +
          "); retrying as connections end");
      acceptFailing_ = true;
    }
    const unsigned long reaped = reaped_;
    changed_.wait_for(hold, kAcceptBackOff, [&] { return stopping_ || reaped_ != reaped; });
  }
}

void ControlListener::Admit(os::Socket client) {
  const os::Ipv4Address peer = client.PeerAddress();
  const ConnectionAdmission::Arrival arrival = admission_.Arrive(os::FormatIpv4(peer));
  if (!arrival.admitted) {
    if (!refusing_) {
      Log("connection from " + os::FormatIpv4(peer) + " refused: " + arrival.why +
          " (further refusals are not logged until a connection is admitted)");
      refusing_ = true;
    }
    return;  // `client` closes here
  }
  const ConnectionAdmission::Id id = *arrival.admitted;
  if (arrival.give_way) {
    for (Running& running : connections_) {
      if (running.id == *arrival.give_way) running.connection->Shutdown();
    }
  }
  // From here on the newcomer holds a place: whatever refuses it gives the place back, also when
  // memory runs out for the log line or the reason (a place kept would count against its peer
  // for good).
  std::string refusal;
  try {
    if (arrival.give_way && !refusing_) Log("for a connection from " + os::FormatIpv4(peer) + ", " + arrival.why);
    refusal = StartConnection(std::move(client), id);
  } catch (const std::bad_alloc&) {
    refusal = "out of memory";
  }
  if (refusal.empty()) {
    refusing_ = false;
    return;
  }
  admission_.Leave(id);
  os::LogUnlessOutOfMemory([&] { Log("connection from " + os::FormatIpv4(peer) + " refused: " + refusal); });
}

std::string ControlListener::StartConnection(os::Socket client, ConnectionAdmission::Id id) {
  // Everything the connection needs is allocated before its thread starts, so that memory or
  // threads that run out refuse this client and no more.
  std::list<Running> admitted;
  try {
    auto connection = std::make_shared<ControlConnection>(
        std::move(client), table_, *accounts_, settings_, loginPacing_,
        [this, id](std::string* why) { return admission_.LogIn(id, why); });
    admitted.push_back({connection, std::thread(), id});
    admitted.back().thread = std::thread([this, connection] {
      connection->Run();
      std::lock_guard<std::mutex> hold(lock_);
      changed_.notify_all();
    });
  } catch (const std::system_error& failure) {
    return std::string("cannot start its thread (") + failure.what() + ")";
  }
  connections_.splice(connections_.end(), admitted);
  return {};
}

void ControlListener::ReapLoop() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] {
      return stopping_ || std::any_of(connections_.begin(), connections_.end(),
                                      [](const Running& r) { return r.connection->IsFinished(); });
    });
    if (stopping_) return;
    std::list<Running> finished;
    for (auto it = connections_.begin(); it != connections_.end();) {
      auto next = std::next(it);
      if (it->connection->IsFinished()) {
        admission_.Leave(it->id);
        finished.splice(finished.end(), connections_, it);
      }
      it = next;
    }
    // A finished thread may still wait for the lock to say so: join it without holding the lock.
    hold.unlock();
    for (Running& running : finished) running.thread.join();
    finished.clear();  // closes the sockets
    hold.lock();
    reaped_ += 1;
    changed_.notify_all();
  }
}

void ControlListener::Stop() {
  if (!accounts_) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  controlSocket_.Shutdown();
  serviceSocket_.Shutdown();
  // A start that ran out of threads left some of them unstarted.
  for (std::thread* thread : {&controlAcceptor_, &serviceAcceptor_, &reaper_}) {
    if (thread->joinable()) thread->join();
  }
  std::list<Running> connections;
  {
    std::lock_guard<std::mutex> hold(lock_);
    connections.swap(connections_);
  }
  for (Running& running : connections) running.connection->Shutdown();
  for (Running& running : connections) {
    running.thread.join();
    admission_.Leave(running.id);
  }
  controlSocket_.Close();
  serviceSocket_.Close();
  accounts_.reset();
}

}  // namespace storage_service::control
