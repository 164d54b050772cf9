#include "control_client/facade/facade.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "control_client/command_builder.h"
#include "control_client/connection/connection_log.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/command_exchange.h"
#include "control_client/facade/exchange_wait.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace LumivaneFacade {
namespace {

struct FacadeState {
  std::mutex lock;  // guards the members below, never held over an exchange
  bool initialised = false;
  Profile profile = Profile::kConsole;
  std::unique_ptr<CLVSocketsStorage> table;
};

FacadeState& State() {
  static FacadeState state;
  return state;
}

static_assert(kResponseRefused == CLVSocketsStorage::kCommandRefused);

// The connection table holds its one lock over a whole exchange, so a caller's time-out is also
// how long every other server's commands wait behind a mute server: it never exceeds the
// command time-out of the profile.
int BoundedTimeout(int timeoutSeconds) { return std::clamp(timeoutSeconds, 1, CommandTimeout()); }

}  // namespace

void Initialise(Profile profile, ILogSink* log) {
  FacadeState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (state.initialised) return;
  state.profile = profile;
  state.table = log != nullptr ? std::make_unique<CLVSocketsStorage>(profile, *log)
                               : std::make_unique<CLVSocketsStorage>(profile);
  state.initialised = true;
}

void Shutdown() {
  FacadeState& state = State();
  std::unique_ptr<CLVSocketsStorage> table;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.initialised) return;
    table = std::move(state.table);
    state.initialised = false;
    state.profile = Profile::kConsole;
  }
  if (table) table->CloseAll();
}

bool IsInitialised() {
  std::lock_guard<std::mutex> hold(State().lock);
  return State().initialised;
}

Profile CurrentProfile() {
  std::lock_guard<std::mutex> hold(State().lock);
  return State().profile;
}

CLVSocketsStorage& SocketsStorage() {
  FacadeState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (!state.table) state.table = std::make_unique<CLVSocketsStorage>(state.profile);
  return *state.table;
}

namespace {
std::atomic<int> g_commandTimeout{0};
}  // namespace

int CommandTimeout() {
  if (const int set = g_commandTimeout.load(); set > 0) return set;
  return CurrentProfile() == Profile::kAutomation ? kAutomationTimeout : kCommandTimeout;
}

void SetCommandTimeout(int timeout) { g_commandTimeout.store(timeout > 0 ? timeout : 0); }

int Connect(const HostID& host, CLVResponse* response, std::string* greeting) {
  if (response == nullptr) return kResponseFailed;
  return Waited(host, [&] { return SocketsStorage().Connect(host, response, greeting); });
}

int ConnectServiceChannel(const HostID& host, CLVResponse* response, std::uint16_t port) {
  if (response == nullptr) return kResponseFailed;
  return Waited(host, [&] { return SocketsStorage().ConnectChannel(host, port, response); });
}

int ConnectAndCheck(const HostID& host, CLVResponse* response, std::string* greeting) {
  if (response == nullptr) return kResponseFailed;
  return Waited(host, [&] {
    if (Connect(host, response, greeting) == kResponseOk) Logoff(host, response, 0);
    return kResponseOk;
  });
}

int OpenChannel(const HostID& host, CLVResponse* response, unsigned* channel) {
  if (response == nullptr) return kResponseFailed;
  unsigned opened = 0;
  const int result = Waited(host, [&] { return SocketsStorage().OpenChannel(host, &opened, response); });
  if (channel != nullptr) *channel = opened;
  return result;
}

namespace {

// Step 2 of both logins: channel 0 of a server without a main connection connects first.
int ConnectForLogin(const HostID& host, CLVResponse* response, unsigned channel,
                    std::string* greeting) {
  if (channel != CLVSocketsStorage::kMainChannel || HasConnection(host)) return kResponseOk;
  return Connect(host, response, greeting);
}

}  // namespace

int Login(const HostID& host, CLVResponse* response, const std::string& login,
          const std::string& password, unsigned channel, std::string* greeting) {
  if (response == nullptr) return kResponseFailed;
  return Waited(host, [&] {
    if (const int connected = ConnectForLogin(host, response, channel, greeting)) return connected;
    response->Reset();
    Command command("login");
    command.Param("login", login).Param("password", password);
    const int sent = ExchangeRaw(host, response, command, CommandTimeout(), channel);
    if (sent == kResponseOk && response->IsOK()) return static_cast<int>(kResponseOk);
    RemoveConnection(host, channel);
    if (sent == kResponseRefused) return sent;
    return CurrentProfile() == Profile::kAutomation ? sent : static_cast<int>(kResponseFailed);
  });
}

int LoginChap(const HostID& host, CLVResponse* response, const std::string& localName,
              const std::string& localSecret, const std::string& peerName,
              const std::string& peerSecret, bool secure, unsigned channel,
              std::string* greeting) {
  if (response == nullptr) return kResponseFailed;
  return Waited(host, [&] {
    if (const int connected = ConnectForLogin(host, response, channel, greeting)) return connected;
    const int result = SocketsStorage().Authenticate(host, response, localName, localSecret,
                                                     peerName, peerSecret, secure, channel);
    if (result != kResponseOk || !response->IsOK()) RemoveConnection(host, channel);
    return result;
  });
}

int LoginServiceChannel(const HostID& host, CLVResponse* response, const std::string& login,
                        const std::string& secret, const std::string& peerName,
                        const std::string& peerSecret, bool chap, bool secure) {
  constexpr unsigned kService = CLVSocketsStorage::kServiceChannel;
  if (response == nullptr || SocketsStorage().GetSocket(host.GetKey(), kService) == nullptr) {
    return kResponseFailed;
  }
  if (login.empty()) return Login(host, response, "", "", kService);
  if (chap) return LoginChap(host, response, login, secret, peerName, peerSecret, secure, kService);
  return Login(host, response, login, secret, kService);
}

int Logoff(const HostID& host, CLVResponse* response, unsigned channel) {
  if (response == nullptr) return kResponseFailed;
  return Waited(host, [&] {
    if (channel != CLVSocketsStorage::kMainChannel) {
      return SocketsStorage().Logoff(host, channel, response);
    }
    return SocketsStorage().Disconnect(host, response, true);
  });
}

int Exit(const HostID& host, CLVResponse* response) {
  if (response == nullptr) return kResponseFailed;
  return Waited(host, [&] { return SocketsStorage().Exit(host, response); });
}

void RemoveConnection(const HostID& host, unsigned channel) {
  Waited(host, [&] { return SocketsStorage().RemoveSocket(host.GetKey(), channel); });
}

bool HasConnection(const HostID& host) { return SocketsStorage().HasConnection(host); }

bool IsConnected(const HostID& host) { return SocketsStorage().IsConnected(host); }

void AbortReceive(const HostID& host, unsigned channel) {
  SocketsStorage().AbortReceive(host, channel);
}

void WithdrawAbort(const HostID& host, unsigned channel) {
  SocketsStorage().WithdrawAbort(host, channel);
}

int ReceiveRaw(const HostID& host, std::uint8_t* buffer, int* length, int timeoutSeconds,
               unsigned channel) {
  return Waited(host, [&] {
    return SocketsStorage().ReceiveRaw(host, buffer, length, BoundedTimeout(timeoutSeconds), channel);
  });
}

int ReceiveRaw(const HostID& host, std::uint8_t* buffer, int* length, unsigned channel) {
  return ReceiveRaw(host, buffer, length, kCommandTimeout, channel);
}

int SendCommand(const HostID& host, CLVResponse* response, const std::string& commandXml) {
  return SendCommand(host, response, commandXml, CommandTimeout());
}

int SendCommand(const HostID& host, CLVResponse* response, const std::string& commandXml,
                int timeoutSeconds) {
  if (response == nullptr) return kResponseFailed;
  return SendCommandRaw(host, response, commandXml, timeoutSeconds, 0);
}

int SendCommandOnChannel(const HostID& host, CLVResponse* response,
                         const std::string& commandXml, unsigned channel) {
  if (response == nullptr) return kResponseFailed;
  return SendCommandRaw(host, response, commandXml, CommandTimeout(), channel);
}

int SendCommandRaw(const HostID& host, CLVResponse* response, const std::string& commandXml,
                   int timeoutSeconds, unsigned channel) {
  return Waited(host, [&] {
    return SocketsStorage().SendCommand(host, response, commandXml, BoundedTimeout(timeoutSeconds),
                                        channel, nullptr, true);
  });
}

int SendCommandConnected(const HostID& host, CLVResponse* response, const std::string& commandXml,
                         int timeoutSeconds, unsigned channel) {
  if (response == nullptr) return kResponseFailed;
  return Waited(host, [&] {
    if (channel == CLVSocketsStorage::kMainChannel && !HasConnection(host)) {
      if (const int connected = Connect(host, response)) return connected;
    }
    const int result = SendCommandRaw(host, response, commandXml, timeoutSeconds, channel);
    if (result == kResponseFailed) RemoveConnection(host, channel);
    return result;
  });
}

int SendCommandNoReply(const HostID& host, CLVResponse*, const std::string& commandXml,
                       unsigned channel) {
  CLVResponse unused(CurrentProfile());
  return Waited(host, [&] {
    return SocketsStorage().SendCommand(host, &unused, commandXml, kNoReplyTimeout, channel, nullptr,
                                        false);
  });
}

void ParametersChainBuilder::Add(const std::string& item) {
  if (!text_.empty()) text_ += ",";
  text_ += item;
}

}  // namespace LumivaneFacade
