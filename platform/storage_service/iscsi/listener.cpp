/*
 * Accepts iSCSI connections on a thread of its own and gives each one either a slot and a running
 * Connection or a closed socket. Admission and the handle map change together under one mutex,
 * since slots are taken on the accept thread and given back through a callback when a connection
 * ends. Running out of memory or threads costs the newcomer its connection, not the listener. Stop
 * ends accepting first and then waits for the connections.
 */
#include "platform/storage_service/iscsi/listener.h"

#include <unistd.h>

#include <new>
#include <system_error>

#include "platform/os/log_unless_out_of_memory.h"
#include "platform/storage_service/iscsi/connection.h"

namespace storage_service::iscsi {
Listener::Listener(TargetCatalogue& catalogue, const EngineSettings& settings)
    : catalogue_(catalogue),
      settings_(settings),
      admission_({settings.max_connections, settings.max_connections_per_peer,
                  settings.max_pending_connections, settings.max_pending_connections_per_peer}) {}

Listener::~Listener() { Stop(); }

void Listener::Log(LogSeverity severity, const std::string& line) const {
  if (settings_.log) settings_.log(severity, line);
}

bool Listener::Start(std::string* error) {
  if (!socket_.Open(settings_.listen_address, settings_.port, error)) return false;
  try {
    accepting_ = std::thread([this] { AcceptLoop(); });
  } catch (const std::system_error& refused) {
    // The machine has no thread left: the engine does not come up (its socket closes with it).
    *error = std::string("cannot start the iSCSI listener's thread: ") + refused.what();
    return false;
  }
  Log(LogSeverity::kInfo, "iSCSI target listening on " + settings_.listen_address + " port " +
                              std::to_string(socket_.port()));
  return true;
}

// Three outcomes: null with a reason or an empty `why` for a refusal, a handle alone for a plain
// admission, and a handle with `why` set when another connection had to give way.
std::shared_ptr<ConnectionHandle> Listener::TakeSlot(const std::string& peer, ConnectionAdmission::Id* id,
                                                     std::string* why) {
  std::lock_guard lock(slots_mutex_);
  const ConnectionAdmission::Arrival arrival = admission_.Arrive(peer);
  if (!arrival.admitted) {
    *why = refusing_ ? std::string() : arrival.why;  // logged once per run of refusals
    refusing_ = true;
    return nullptr;
  }
  refusing_ = false;
  if (arrival.give_way) {
    const auto found = handles_.find(*arrival.give_way);
    // Only closed here. Its entry and its slot go when that connection ends and calls ReleaseSlot.
    if (found != handles_.end()) found->second->Close();
    *why = arrival.why;
  }
  *id = *arrival.admitted;
  try {
    auto handle = std::make_shared<ConnectionHandle>(
        [this, admitted = *id](std::string* refusal) { return admission_.LogIn(admitted, refusal); });
    handles_[*id] = handle;
    return handle;
  } catch (const std::bad_alloc&) {
    // The arrival is already counted, and without this it would take up a slot for good. Admit
    // still has a null handle then, so it does not release the slot a second time.
    admission_.Leave(*id);
    throw;
  }
}

void Listener::ReleaseSlot(ConnectionAdmission::Id id) {
  std::lock_guard lock(slots_mutex_);
  handles_.erase(id);
  admission_.Leave(id);
}

// A negative descriptor ends the thread; Stop brings that about by shutting the socket down.
void Listener::AcceptLoop() {
  while (true) {
    const int fd = socket_.Accept();
    if (fd < 0) return;
    Admit(fd);
  }
}

void Listener::Admit(int fd) {
  std::string peer;
  ConnectionAdmission::Id id = 0;
  std::shared_ptr<ConnectionHandle> handle;
  try {
    peer = PeerAddress(fd);
    // Asked before a slot is taken, so connections to an address that is not served do not count
    // against the caps.
    if (settings_.admits) {
      const std::string local = LocalAddress(fd);
      if (!settings_.admits(local)) {
        close(fd);
        if (!refusing_unserved_) {
          Log(LogSeverity::kInfo, "iSCSI connection from " + peer + " to " + local +
                                      " refused: the service does not listen there (further such refusals are "
                                      "not logged until a connection is served)");
        }
        refusing_unserved_ = true;
        return;
      }
      refusing_unserved_ = false;
    }
    std::string why;
    handle = TakeSlot(peer, &id, &why);
    if (!handle) {
      close(fd);
      if (!why.empty()) {
        Log(LogSeverity::kWarning, "iSCSI connection from " + peer + " refused: " + why +
                                       " (further refusals are not logged until one is admitted)");
      }
      return;
    }
    if (!why.empty()) Log(LogSeverity::kInfo, "iSCSI connection from " + peer + " admitted: " + why);
  } catch (const std::bad_alloc&) {
    // Memory ran out admitting this client: it is refused, unlogged (the line would need memory
    // too), and the listener goes on.
    if (handle) ReleaseSlot(id);
    close(fd);
    return;
  }
  // From a successful start on, the slot is the connection's to give back, through the callback.
  // The id is captured by value because the callback outlives this call.
  if (Connection::Start(fd, catalogue_, settings_, registry_, chap_pacing_, handle, [this, id] { ReleaseSlot(id); })) {
    return;
  }
  ReleaseSlot(id);
  os::LogUnlessOutOfMemory([&] {
    Log(LogSeverity::kError, "iSCSI connection from " + peer + " refused: cannot start its thread or its memory");
  });
}

// The accept thread is joined before the connections are closed; otherwise it could start one more
// after CloseAllAndWait had looked. A second call, such as the destructor's after an explicit
// Stop, finds no thread to join and returns.
void Listener::Stop() {
  if (!accepting_.joinable()) return;
  socket_.Shutdown();
  accepting_.join();
  registry_.CloseAllAndWait();
}

}  // namespace storage_service::iscsi
