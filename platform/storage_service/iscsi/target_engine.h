// The iSCSI target engine: a TCP listener that serves the host's targets to initiators.
//
// The host owns the engine and the catalogue; the catalogue must outlive the engine. Start and
// Stop are called from one controlling thread; port() and the End... calls from any thread.
// Each connection runs on threads of its own; commands reach the LUN backends of the
// catalogue and complete from whichever thread the backend chooses.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage_service/iscsi/session_registry.h"

namespace storage_service::iscsi {

class TargetCatalogue;
class Listener;

enum class LogSeverity : uint8_t { kError, kWarning, kInfo };

// Receives the engine's log lines (never a secret). Called from any engine thread.
using LogSink = std::function<void(LogSeverity severity, std::string_view line)>;

struct EngineSettings {
  std::string listen_address = "0.0.0.0";  // numeric IPv4 or IPv6 address
  uint16_t port = 3260;                      // 0 picks an ephemeral port
  // Portals that SendTargets reports for every target, "address:port" (IPv6 in brackets).
  // Empty: the address and port the discovery connection reached.
  std::vector<std::string> portals;
  uint16_t portal_group_tag = 1;
  // Commands a session may have in flight; the command window the engine grants.
  uint32_t command_window = 128;
  // What the engine declares and accepts in operational negotiation.
  uint32_t max_recv_data_segment_length = 262144;
  uint32_t max_burst_length = 1048576;
  uint32_t first_burst_length = 262144;
  uint32_t max_outstanding_r2t = 1;
  // Bytes of a connection's responses waiting for the socket above which it reads no new
  // command: an initiator that sends commands but does not take their data cannot make the
  // target hold ever more of it.
  size_t waiting_response_limit = 16u * 1024 * 1024;
  // Connections logged in to a target, in all and from one initiator address; a login over a
  // cap is refused (and logged).
  uint32_t max_connections = 512;
  uint32_t max_connections_per_peer = 128;
  // Connections that have not logged in to a target (discovery sessions among them), in all
  // and from one initiator address: a newcomer over its address's cap, or one whose thread
  // cannot be made, is closed at once (and logged); one that finds them all taken takes the
  // place of the oldest of the address that holds the most.
  uint32_t max_pending_connections = 256;
  uint32_t max_pending_connections_per_peer = 64;
  // The time a connection has from its accept to the end of its login, however it trickles
  // its PDUs; a connection still logging in then is closed.
  std::chrono::milliseconds login_time_limit{15000};
  // Whether a connection that reached this local address (numeric, no port) is served; one
  // that is not is closed at once and logged. Unset: every one. Called on the accepting thread.
  std::function<bool(std::string_view local_address)> admits;
  LogSink log;
};

// Whose sessions EndSessions ends: the named initiators', or every initiator's but theirs.
enum class SessionChoice : uint8_t { kNamed, kAllButNamed };

class TargetEngine {
 public:
  TargetEngine(TargetCatalogue& catalogue, EngineSettings settings);
  ~TargetEngine();  // stops the engine
  TargetEngine(const TargetEngine&) = delete;
  TargetEngine& operator=(const TargetEngine&) = delete;

  // Binds and starts accepting. Returns false with a message that names the address, the
  // port and the system's reason when the socket cannot be opened.
  bool Start(std::string* error);

  // The port the listener is bound to (the ephemeral one when settings asked for 0).
  uint16_t port() const;

  // Ends the sessions logged in to the target that `choice` picks by the initiators' names
  // (target and initiator names compared without regard to case). Returns the initiators
  // whose sessions it ended, once their connections are gone or `wait` has passed. A caller on
  // a LUN backend's thread passes no wait: a connection ends only once its tasks complete.
  // Nothing is ended while the engine does not run.
  std::vector<std::string> EndSessions(std::string_view target_name,
                                       const std::vector<std::string>& initiators,
                                       SessionChoice choice,
                                       std::chrono::milliseconds wait = std::chrono::milliseconds(0));

  // Ends the sessions logged in to the target that proved the CHAP permission of `chap_user`
  // (exactly that name; a partner link's sessions are none of them), as EndSessions does.
  std::vector<std::string> EndChapSessions(std::string_view target_name, std::string_view chap_user,
                                           std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // Ends the sessions logged in to the target that proved the partner link login of one of
  // `chap_names` (exactly those names), as EndSessions does.
  std::vector<std::string> EndPartnerLinkSessions(std::string_view target_name,
                                                  const std::vector<std::string>& chap_names,
                                                  std::chrono::milliseconds wait = std::chrono::milliseconds(0));

  // Ends the sessions of every target that `ends` picks by who they are, as EndSessions does,
  // and returns who they were. `ends` is asked on the calling thread without the engine's
  // locks, so it may ask the catalogue (the login decision itself) and take its time.
  std::vector<SessionRegistry::Identity> EndSessionsWhere(
      const std::function<bool(const SessionRegistry::Identity&)>& ends,
      std::chrono::milliseconds wait = std::chrono::milliseconds(0));

  // Aborts the commands of `lun` that are with a backend in every session on the target whose
  // initiator is not one of `excepted_initiators` (names compared without regard to case), as
  // a LUN reset aborts its own session's: each ends without a response, its backend told. Not
  // waited for, so that a backend may call it from within a task. Returns how many it aborted;
  // none while the engine does not run.
  size_t AbortTasks(std::string_view target_name, uint64_t lun,
                    const std::vector<std::string>& excepted_initiators);

  // Stops accepting, closes every connection, and returns once every task handed to a
  // backend has completed and every connection thread has ended.
  void Stop();

 private:
  // The listener while the engine runs (null otherwise), held for the caller's call.
  std::shared_ptr<Listener> RunningListener() const;
  // Guards listener_ for the calls from other threads; a call that waits holds its own
  // reference instead of the lock, so Stop and port() never wait behind it.
  mutable std::mutex lock_;
  std::shared_ptr<Listener> listener_;
  TargetCatalogue& catalogue_;
  EngineSettings settings_;
};

}  // namespace storage_service::iscsi
