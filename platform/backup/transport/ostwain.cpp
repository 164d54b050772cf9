#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/backup/frame.h"
#include "platform/backup/transport/entry_points.h"

namespace {

constexpr uint32_t kConnectToServer = 0x1003;
constexpr uint32_t kSetRetrieveCallback = 0x1004;
constexpr uint32_t kSetNewClientCallback = 0x1005;
constexpr uint32_t kFinish = 0x1008;
constexpr uint32_t kSetDisconnectCallback = 0x1009;
// Results other than 0.
constexpr uint32_t kBadArguments = 87;
constexpr uint32_t kNoConnection = 1168;
constexpr uint32_t kCannotConnect = 1225;
constexpr uint32_t kSendFailed = 64;
constexpr time_t kSendLimitSeconds = 10;

// The backup server's port when the connect text names none; the environment's
// OSTWAIN_DEFAULT_PORT (a number from 1 to 65535) replaces it.
constexpr const char* kDefaultPort = "9090";

// The interface this library speaks; test builds of it change one part to be refused.
#ifndef OSTWAIN_INTERFACE_RESERVED
#define OSTWAIN_INTERFACE_RESERVED 0
#endif
#ifndef OSTWAIN_INTERFACE_BUILD
#define OSTWAIN_INTERFACE_BUILD 2227
#endif

std::atomic<OstwainCallback> receiveCallback{nullptr};
std::atomic<OstwainCallback> newClientCallback{nullptr};
std::atomic<OstwainCallback> disconnectCallback{nullptr};

// One connection to a backup server and the thread that reads its messages. Only the library's
// table owns it; whoever destroys it (closing the connection, or unloading the library) joins the
// reader, so no reader runs on once its connection is gone.
struct Connection {
  explicit Connection(int s) : socket(s) {}
  ~Connection() {
    shutdown(socket, SHUT_RDWR);
    if (reader.joinable()) {
      // A callback that sent on a connection closed meanwhile may drop the last share on the
      // reader itself, which then ends by itself.
      if (reader.get_id() == std::this_thread::get_id())
        reader.detach();
      else
        reader.join();
    }
    close(socket);
  }
  const int socket;
  std::atomic<bool> closed{false};  // the server ended the stream: nothing more is sent
  std::atomic<bool> finishing{false};  // the client closes it: its end is no loss to report
  std::mutex writeLock;
  std::mutex startLock;  // held until the connection is in the table
  std::thread reader;
};

// The library's connections by handle; destroyed (every reader joined) when it is unloaded.
struct Connections {
  std::mutex lock;
  std::map<uint32_t, std::shared_ptr<Connection>> table;  // guarded by lock
  uint32_t next = 1;                                      // guarded by lock

  std::shared_ptr<Connection> Find(uint32_t handle) {
    std::lock_guard<std::mutex> hold(lock);
    const auto found = table.find(handle);
    return found != table.end() ? found->second : nullptr;
  }
  std::shared_ptr<Connection> Take(uint32_t handle) {
    std::lock_guard<std::mutex> hold(lock);
    const auto found = table.find(handle);
    if (found == table.end()) return nullptr;
    std::shared_ptr<Connection> taken = found->second;
    taken->finishing = true;
    table.erase(found);
    return taken;
  }
  ~Connections() {
    std::map<uint32_t, std::shared_ptr<Connection>> closing;
    {
      std::lock_guard<std::mutex> hold(lock);
      closing.swap(table);
    }
    // The library goes: its connections end without a word of loss to a client unloading it.
    for (auto& [handle, connection] : closing) connection->finishing = true;
  }
};

Connections& AllConnections() {
  static Connections connections;
  return connections;
}

std::string DefaultPort() {
  const char* setting = std::getenv("OSTWAIN_DEFAULT_PORT");
  if (setting == nullptr) return kDefaultPort;
  char* end = nullptr;
  const long port = std::strtol(setting, &end, 10);
  return *setting != '\0' && *end == '\0' && port >= 1 && port <= 65535 ? setting : kDefaultPort;
}

// "host:port", or a bare host with the default port, to a connected TCP socket; -1 when it
// cannot be reached.
int Connect(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == 0 || address.empty()) return -1;
  const std::string host = colon == std::string::npos ? address : address.substr(0, colon);
  const std::string port = colon == std::string::npos ? DefaultPort() : address.substr(colon + 1);
  if (port.empty()) return -1;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int connected = -1;
  for (addrinfo* candidate = found; candidate != nullptr && connected < 0;
       candidate = candidate->ai_next) {
    const int s =
        socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
    if (s < 0) continue;
    if (connect(s, candidate->ai_addr, candidate->ai_addrlen) == 0) {
      // A server that stops reading fails a send after this long instead of holding it.
      const timeval sendLimit{kSendLimitSeconds, 0};
      setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
      connected = s;
    } else {
      close(s);
    }
  }
  freeaddrinfo(found);
  return connected;
}

// The server has ended its side of the stream (or the socket failed): a send would be lost.
bool PeerHasClosed(int socket) {
  pollfd state{socket, POLLRDHUP, 0};
  return poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void ReadMessages(uint32_t handle, Connection* connection, uint32_t context) {
  { std::lock_guard<std::mutex> started(connection->startLock); }
  if (OstwainCallback announce = newClientCallback.load()) {
    announce(handle, 0, 0, context, kConnectToServer, nullptr, 0);
  }
  while (std::optional<backup_transport::Frame> frame =
             backup_transport::ReadFrame(connection->socket)) {
    OstwainCallback deliver = receiveCallback.load();
    if (deliver == nullptr) continue;
    deliver(handle, frame->sender, frame->addressee, frame->context, frame->code,
            frame->payload.empty() ? nullptr : frame->payload.data(),
            static_cast<uint32_t>(frame->payload.size()));
  }
  // The server went away: the handle no longer sends, and stays until it is closed. The client
  // hears of it at once, so that what it waits for on this connection ends now, not at its
  // time-out.
  connection->closed = true;
  if (connection->finishing) return;
  if (OstwainCallback lost = disconnectCallback.load()) lost(handle, 0, 0, 0, kSetDisconnectCallback, nullptr, 0);
}

// The connect record: a 32-bit word at 0, then the address text with its NUL from 4.
constexpr uint32_t kConnectTextOffset = 4;

uint32_t ConnectToServer(uint32_t context, const void* buffer, uint32_t size) {
  if (buffer == nullptr || size <= kConnectTextOffset) return kBadArguments;
  const char* text = static_cast<const char*>(buffer) + kConnectTextOffset;
  const std::size_t span = size - kConnectTextOffset;
  const std::size_t length = strnlen(text, span);
  if (length == span) return kBadArguments;  // no NUL within the record
  const int s = Connect(std::string(text, length));
  if (s < 0) return kCannotConnect;
  auto connection = std::make_shared<Connection>(s);
  Connections& connections = AllConnections();
  std::lock_guard<std::mutex> starting(connection->startLock);
  std::lock_guard<std::mutex> hold(connections.lock);
  const uint32_t handle = connections.next++;
  // The reader waits for startLock, so its first callback (which may send at once) finds the
  // connection in the table and the connections' lock free.
  try {
    connection->reader = std::thread(ReadMessages, handle, connection.get(), context);
  } catch (const std::system_error&) {
    return kCannotConnect;  // no thread to read it: the connection closes again
  }
  connections.table[handle] = connection;
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) uint32_t pluginInfo(void* record, uint32_t size) {
  if (record == nullptr || size < 16) return 1;
  static constexpr uint8_t kInfo[16] = {
      2, 3, 1, 0, 0xAF, 0x09, 0, 0,  // 2.3.1.0 build 2479
      2, 3, 1, OSTWAIN_INTERFACE_RESERVED, OSTWAIN_INTERFACE_BUILD & 0xFF,
      (OSTWAIN_INTERFACE_BUILD >> 8) & 0xFF, 0, 0};  // 2.3.1.0 build 2227
  std::memset(record, 0, size);
  std::memcpy(record, kInfo, sizeof kInfo);
  return 0;
}

extern "C" __attribute__((visibility("default"))) uint32_t ostwain(uint32_t connection,
                                                                   uint32_t value2, uint32_t target,
                                                                   uint32_t context, uint32_t code,
                                                                   const void* buffer,
                                                                   uint32_t size) {
  switch (code) {
    case kSetRetrieveCallback:
    case kSetNewClientCallback:
    case kSetDisconnectCallback: {
      if (buffer == nullptr || size < 4) return kBadArguments;
      OstwainCallback callback = nullptr;
      std::memcpy(&callback, buffer, sizeof callback);
      (code == kSetRetrieveCallback    ? receiveCallback
       : code == kSetNewClientCallback ? newClientCallback
                                       : disconnectCallback)
          .store(callback);
      return 0;
    }
    case kConnectToServer:
      return ConnectToServer(context, buffer, size);
    case kFinish:
      return AllConnections().Take(connection) != nullptr ? 0 : kNoConnection;
    default: {
      const std::shared_ptr<Connection> found = AllConnections().Find(connection);
      if (found == nullptr || found->closed || PeerHasClosed(found->socket)) return kNoConnection;
      std::lock_guard<std::mutex> hold(found->writeLock);
      if (backup_transport::WriteFrame(found->socket, value2, target, context, code, buffer, size))
        return 0;
      // A frame cut short leaves the stream unreadable: the connection sends nothing more.
      found->closed = true;
      shutdown(found->socket, SHUT_RDWR);
      return kSendFailed;
    }
  }
}
