/*
 * Serves backup messages over TCP from an inventory kept in the data folder. An acceptor thread
 * admits connections and gives each a thread of its own, which reads one frame at a time and
 * answers it before reading the next. Ping and login are answered to anybody; the rest needs a
 * login. The connection list is under lock_, the inventory under inventoryLock_ and the mail rule
 * file under ruleLock_. A connection's writeLock is taken last, inside whichever of these is held,
 * so pushes and answers never mix within a frame. Start must succeed before connections are
 * served, and Stop joins every thread.
 */
#include "platform/backup/server/backup_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <system_error>

#include "platform/backup/server/records.h"

namespace {

using backup_records::Bytes;

constexpr uint32_t kServerId = 1;
// Requests and answers share one number space in the frame's code field. A status message both
// confirms a change and refuses a request.
constexpr uint32_t kPing = 0x2001;
constexpr uint32_t kEcho = 0x2002;
constexpr uint32_t kLogin = 0x3002;
constexpr uint32_t kAccepted = 0x3003;
constexpr uint32_t kStatusMessage = 0x4001;
constexpr uint32_t kGetClients = 0x5001;
constexpr uint32_t kClientsList = 0x5002;
constexpr uint32_t kGetVersion = 0x5003;
constexpr uint32_t kVersion = 0x5004;
constexpr uint32_t kSetMailRule = 0x5005;
constexpr uint32_t kGetMailRule = 0x5006;
constexpr uint32_t kMailRule = 0x5007;
constexpr uint32_t kSetConsoleLogin = 0x6006;
constexpr uint32_t kGetPoolInfo = 0x7001;
constexpr uint32_t kPoolInfo = 0x7002;
constexpr uint32_t kCreatePool = 0x7003;
constexpr uint32_t kGetVolumes = 0x700B;
constexpr uint32_t kVolumesInfo = 0x700C;
constexpr uint32_t kDeleteObject = 0x700E;
constexpr uint32_t kClearPool = 0x7010;
constexpr uint32_t kAttachTarget = 0x7011;
constexpr uint32_t kAttachResult = 0x7012;
constexpr uint32_t kGetArchives = 0x7013;
constexpr uint32_t kArchives = 0x7014;
constexpr uint32_t kStartJob = 0x8001;
constexpr uint32_t kStopJob = 0x8002;
constexpr uint32_t kGetStat = 0x8003;
constexpr uint32_t kStat = 0x8004;
constexpr uint32_t kGetLogs = 0x8007;
constexpr uint32_t kLogs = 0x8008;
constexpr uint32_t kMachineControl = 0x800C;
constexpr uint32_t kEsxConnect = 0x800D;
constexpr uint32_t kEsxConnectResult = 0x800E;
constexpr uint32_t kRegisterEsx = 0x8013;
constexpr uint32_t kGetHostInfo = 0x8005;
constexpr uint32_t kHostInfo = 0x8006;
constexpr uint32_t kGetMachines = 0x800F;
constexpr uint32_t kMachines = 0x8010;
constexpr uint32_t kEnumerate = 0x8011;
constexpr uint32_t kEnumerateResult = 0x8012;
constexpr uint32_t kUnregisterEsx = 0x8014;
constexpr uint32_t kGetServers = 0x8015;
constexpr uint32_t kServers = 0x8016;
constexpr std::size_t kMailRuleSize = 1581;
constexpr std::size_t kVolumeSize = 810;
// A pushed record has its kind at offset 4 and its text, ending in a NUL, from here on; the bytes
// between stay zero.
constexpr std::size_t kEventTextOffset = 340;
// Status codes of the refusals.
constexpr uint32_t kBadRequest = 87;
constexpr uint32_t kNotFound = 2;
constexpr uint32_t kNotLoggedIn = 5;
constexpr uint32_t kAgentOffline = 21;
constexpr uint32_t kLogonFailure = 1326;
// The most of an agent's log one answer carries: what a message may hold past the record's
// 260 bytes and the notice a cut log begins with.
constexpr std::size_t kLogNoticeRoom = 256;
// The arithmetic gives 67108864 - 260 - 256 = 67108348 bytes. If the notice grows past its room, a
// cut log no longer fits in one frame.
constexpr std::size_t kMaxLogBytes = backup_transport::kMaxPayload - 260 - kLogNoticeRoom;
// The limit applies to each blocking send call, so a slow peer that keeps taking bytes may need
// longer than this for a whole frame.
constexpr time_t kSendLimitSeconds = 5;

// The caller sizes the record first: offset + 4 must not pass its end, as nothing is checked or
// grown here.
void Put32(std::vector<uint8_t>& to, std::size_t offset, uint32_t value) {
  backup_transport::PutLittleEndian(to.data() + offset, value, 4);
}

void Put64(std::vector<uint8_t>& to, std::size_t offset, uint64_t value) {
  backup_transport::PutLittleEndian(to.data() + offset, value, 8);
}

// The first argument is 0 for success and 1 for a refusal in every call of this file; the second
// says why.
Bytes Status(uint32_t status, uint32_t code, const std::string& description) {
  return backup_records::Status(status, code, description);
}

// A text the inventory's lines can hold.
bool Keepable(const std::string& text) {
  // An empty text passes, so a handler that needs a name tests for that separately.
  return text.find_first_of("\t\r\n") == std::string::npos;
}

// Whether every byte of [from, to) is zero.
bool Zero(const std::vector<uint8_t>& payload, std::size_t from, std::size_t to) {
  // The end is exclusive: a range of 68 to 72 tests bytes 68 through 71. Bytes beyond the payload
  // count as zero, which is why callers compare the payload's exact size first.
  for (std::size_t i = from; i < to && i < payload.size(); ++i) {
    if (payload[i] != 0) return false;
  }
  return true;
}

// The last component of a Windows path.
std::string LastComponent(const std::string& path) {
  // Both separators count, so "D:\vm/web" gives "web". A path that ends in a separator gives an
  // empty text, which the job handler refuses as naming no machine.
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

BackupServer::BackupServer(BackupServerOptions options) : options_(std::move(options)) {}

// The threads use this object's members, so they must be joined before it goes. After an explicit
// Stop the second call returns at once.
BackupServer::~BackupServer() { Stop(); }

// Loads the inventory before it opens the socket, so a folder that cannot be read fails the start
// before any peer can connect. On failure the reason is in *error.
bool BackupServer::Start(std::string* error) {
  {
    std::optional<Inventory> inventory =
        Inventory::Load(options_.dataFolder + "/inventory", error);
    if (!inventory) return false;
    std::lock_guard<std::mutex> hold(inventoryLock_);
    inventory_ = std::move(*inventory);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options_.port);
  // inet_pton takes dotted IPv4 text and nothing else; a host name such as "localhost" is refused
  // here, not resolved.
  if (inet_pton(AF_INET, options_.listenAddress.c_str(), &address.sin_addr) != 1) {
    *error = "not an IPv4 address: '" + options_.listenAddress + "'";
    return false;
  }
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  // Lets a restarted server bind its port again while connections of the previous run still linger
  // in TIME_WAIT.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t length = sizeof address;
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, kBacklog) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *error = "cannot listen on " + options_.listenAddress + ":" + std::to_string(options_.port) +
             ": " + std::strerror(errno);
    return false;
  }
  // With port 0 in the options the system picks a free port; getsockname has just replaced the
  // requested value with the one really bound.
  port_ = ntohs(address.sin_port);
  // Started last, because the new thread uses the listener and the inventory at once.
  acceptor_ = std::thread(&BackupServer::Accept, this);
  return true;
}

// The exchange lets one caller do the work; a later or concurrent call returns without waiting for
// it. A server whose socket was never opened has nothing to stop.
void BackupServer::Stop() {
  if (stopping_.exchange(true) || listener_ < 0) return;
  // Shutting down wakes the acceptor from its blocking accept, which closing the descriptor would
  // not reliably do. The descriptor is closed after the join, so its number cannot be reused under
  // the acceptor.
  shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  close(listener_);
  std::list<Client> clients;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The list is taken out under the lock but joined outside it: a connection's thread takes
    // lock_ to finish a login, and joining it while holding the lock could wait forever. Swapping
    // keeps the list nodes in place, so the threads' references to their clients stay valid.
    clients.swap(clients_);
    for (Client& client : clients) shutdown(client.socket, SHUT_RDWR);
  }
  for (Client& client : clients) {
    // The socket was shut down above, so a blocked read or write returns and the thread ends.
    // Closing comes after the join because the thread uses the descriptor until its end.
    client.thread.join();
    close(client.socket);
  }
}

// Runs on the acceptor thread until the listener is shut down. Every change to the list of
// connections here is made under lock_.
void BackupServer::Accept() {
  for (;;) {
    const int s = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) {
      // A signal, or a peer that hung up before it was accepted, concerns one call; the loop goes
      // on to the next newcomer.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listener was shut down
    }
    // A peer that stops reading holds a write (a push under the connections' lock, an answer)
    // only this long; then its connection is closed.
    const timeval sendLimit{kSendLimitSeconds, 0};
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    std::lock_guard<std::mutex> hold(lock_);
    // Ended connections are cleaned up when the next one arrives, before places are counted; until
    // then their threads and sockets stay in the list.
    ReapEnded();
    // A newcomer is turned away without a message when all places belong to logged-in connections.
    if (stopping_ || !MakeRoom()) {
      close(s);
      if (stopping_) return;
      continue;
    }
    // No thread or memory left for this newcomer: it is refused, the others are served on.
    std::list<Client> admitted;
    // The client is built in a list of its own, so a failure at any step leaves clients_
    // untouched. A list rather than a vector matters: the thread keeps a reference to the node.
    try {
      Client& client = admitted.emplace_back();
      client.socket = s;
      client.session = nextSession_++;
      client.thread = std::thread(&BackupServer::Serve, this, std::ref(client));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    // An empty list means the node could not be allocated; a thread that is not joinable means it
    // could not be started. Either way nobody else owns the socket, so it is closed here.
    if (admitted.empty() || !admitted.back().thread.joinable()) {
      close(s);
      continue;
    }
    // Splicing relinks the node without copying or allocating, so it cannot fail now that the
    // thread runs, and the reference the thread holds stays good.
    clients_.splice(clients_.end(), admitted);
  }
}

// Needs lock_ held. Returns true when the newcomer may be admitted, if need be by ending the
// connection that has waited longest without logging in.
bool BackupServer::MakeRoom() {
  std::size_t serving = 0;
  Client* oldestWaiting = nullptr;
  for (Client& client : clients_) {
    // Connections that are finished or already told to leave take no place, though their threads
    // may still be winding up.
    if (client.done || client.gaveWay) continue;
    ++serving;
    // Newcomers are appended at the end, so the first one found that is not logged in is the
    // oldest.
    if (!client.loggedIn && oldestWaiting == nullptr) oldestWaiting = &client;
  }
  if (serving < kMaxClients) return true;
  if (oldestWaiting == nullptr) return false;
  // Set under the same lock as loggedIn, and the login code looks at it first; so a connection
  // cannot be both dismissed and logged in.
  oldestWaiting->gaveWay = true;
  // The shutdown makes the connection's blocked read fail and its thread finish. The descriptor
  // stays open, since that thread still uses it; ReapEnded closes it later.
  shutdown(oldestWaiting->socket, SHUT_RDWR);
  return true;
}

// Needs lock_ held, as it erases from the list that MakeRoom and PushMessages walk.
void BackupServer::ReapEnded() {
  for (auto client = clients_.begin(); client != clients_.end();) {
    if (!client->done) {
      ++client;
      continue;
    }
    // The join is brief even under the lock, because setting done is the last thing the thread
    // does. The socket is closed only now, when no thread can use its number.
    client->thread.join();
    close(client->socket);
    client = clients_.erase(client);
  }
}

void BackupServer::Serve(Client& client) {
  // Memory that runs out in this connection's work ends this connection, never the server: an
  // exception that left the thread would end the process.
  try {
    // The limit is chosen anew before each frame, so the larger one applies from the first command
    // after a successful login. The smaller one must stay at 608 bytes or more, or no login
    // request would get through.
    while (std::optional<backup_transport::Frame> command = backup_transport::ReadFrame(
               client.socket, client.loggedIn ? backup_transport::kMaxPayload : kMaxPreLoginPayload)) {
      Answer(client, *command);
    }
  } catch (const std::bad_alloc&) {
  }
  // Ends the connection for the peer at once but leaves the descriptor open: a push may be writing
  // to it, and a reused number would send that push to somebody else.
  shutdown(client.socket, SHUT_RDWR);
  // Must stay the last statement: once it is set, the acceptor may join this thread and erase the
  // client.
  client.done = true;
}

// Runs on the connection's own thread. The order of the tests is the access rule: ping, then
// login, then the gate, then everything that reads or changes stored state.
void BackupServer::Answer(Client& client, const backup_transport::Frame& command) {
  const auto send = [&](uint32_t sender, uint32_t addressee, uint32_t code,
                        const std::vector<uint8_t>& payload) {
    std::lock_guard<std::mutex> hold(client.writeLock);
    // The command's context goes back unchanged, so the peer can match the answer to its request.
    backup_transport::WriteFrame(client.socket, sender, addressee, command.context, code,
                                 payload.data(), static_cast<uint32_t>(payload.size()));
  };
  const auto reply = [&](uint32_t code, const std::vector<uint8_t>& payload) {
    send(kServerId, command.sender, code, payload);
  };
  if (command.code == kPing) {
    reply(kEcho, {});
    return;
  }
  if (command.code == kLogin) {
    std::string login;
    std::string password;
    // The login occupies bytes 96 to 223 and the password 224 to 351 of the request.
    if (command.payload.size() != 608 || !backup_records::ReadText(command.payload, 96, 128, &login) ||
        !backup_records::ReadText(command.payload, 224, 128, &password)) {
      reply(kStatusMessage, Status(1, kBadRequest, "a login request is 608 bytes with two texts"));
      return;
    }
    bool right = false;
    {
      std::lock_guard<std::mutex> hold(inventoryLock_);
      // Both are compared under one hold of the lock, so a login change running on another
      // connection cannot show half of itself. The hold ends before lock_ is taken below, which
      // keeps the two locks from nesting.
      right = login == inventory_.login && password == inventory_.password;
    }
    if (!right) {
      reply(kStatusMessage, Status(1, kNotLoggedIn, "wrong login or password"));
      return;
    }
    {
      // A connection that gave way to a newcomer stays out, however far its login had come.
      std::lock_guard<std::mutex> hold(lock_);
      if (client.gaveWay) return;
      client.loggedIn = true;
    }
    // The addressee of this answer is the session number, not the sender's id as in other answers;
    // pushed messages later carry the same number.
    send(kServerId, client.session, kAccepted, {});
    return;
  }
  // Every command handled below this point relies on this test; a new one that needs a login must
  // come after it.
  if (!client.loggedIn) {
    reply(kStatusMessage, Status(1, kNotLoggedIn, "log in first"));
    return;
  }
  switch (command.code) {
    case kSetMailRule: {
      if (command.payload.size() != kMailRuleSize) {
        reply(kStatusMessage,
              Status(1, kBadRequest,
                     "a mail rule is 1581 bytes, not " + std::to_string(command.payload.size())));
        return;
      }
      std::lock_guard<std::mutex> hold(ruleLock_);
      const std::string path = options_.dataFolder + "/mail-rule.bin";
      // The rule is written beside the old file and then renamed over it, so a write that fails
      // midway leaves the stored rule whole.
      const std::string written = path + ".new";
      std::ofstream file(written, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(command.payload.data()),
                 static_cast<std::streamsize>(command.payload.size()));
      file.close();
      // Testing the stream after close also catches a file that did not open and bytes that failed
      // on the final flush.
      if (!file || std::rename(written.c_str(), path.c_str()) != 0) {
        reply(kStatusMessage, Status(1, 29, "cannot store the mail rule in " + path));
        return;
      }
      reply(kStatusMessage, Status(0, 0, ""));
      return;
    }
    case kGetMailRule:
      // MailRule takes ruleLock_ itself; holding it here as well would deadlock, since a
      // std::mutex cannot be locked twice by one thread.
      reply(kMailRule, MailRule());
      return;
    case kGetVolumes:
      reply(kVolumesInfo, Volumes());
      return;
    default: {
      // One hold covers the whole command, so looking something up, changing it and saving the
      // file happen as a unit among all connections.
      std::lock_guard<std::mutex> hold(inventoryLock_);
      AnswerInventory(command, reply);
    }
  }
}

// Needs inventoryLock_ held, since it writes out the whole inventory and not just the latest
// change.
bool BackupServer::Keep() { return inventory_.Save(options_.dataFolder + "/inventory"); }

// Runs with inventoryLock_ held by Answer, so neither it nor the handlers it calls may lock it
// again. Each path sends exactly one reply, by way of reply, refuse or kept.
void BackupServer::AnswerInventory(
    const backup_transport::Frame& command,
    const std::function<void(uint32_t, const std::vector<uint8_t>&)>& reply) {
  const auto refuse = [&](uint32_t code, const std::string& text) {
    reply(kStatusMessage, Status(1, code, text));
  };
  // Ends a command that changed the inventory: success is reported after the file is written, not
  // before.
  const auto kept = [&] {
    if (Keep()) {
      reply(kStatusMessage, Status(0, 0, ""));
    } else {
      refuse(29, "cannot keep the inventory in " + options_.dataFolder);
    }
  };
  const std::vector<uint8_t>& payload = command.payload;
  // What the frame's addressee means depends on the command: a pool's id for the pool commands, an
  // agent's id for the agent commands.
  const uint32_t target = command.addressee;
  switch (command.code) {
    case kGetClients: {
      const uint32_t selector = backup_records::ReadU32(payload, 0);
      if (payload.size() != 4 || (selector != 1 && selector != 2)) {
        return refuse(kBadRequest, "a client selector is 4 bytes holding 1 or 2");
      }
      return reply(kClientsList, backup_records::Clients(inventory_, selector));
    }
    case kGetVersion:
      return reply(kVersion, backup_records::Version());
    case kSetConsoleLogin: {
      std::string login;
      std::string password;
      // An empty login is refused, while an empty password is accepted. Both must fit the
      // inventory's line format, as they are stored there.
      if (payload.size() != 512 || !backup_records::ReadText(payload, 0, 128, &login) ||
          !backup_records::ReadText(payload, 128, 128, &password) || login.empty() ||
          !Keepable(login) || !Keepable(password)) {
        return refuse(kBadRequest, "a login change is 512 bytes with a login and a password");
      }
      inventory_.login = login;
      inventory_.password = password;
      return kept();
    }
    case kGetPoolInfo:
    case kCreatePool:
    case kClearPool:
    case kGetArchives:
    case kAttachTarget: {
      Inventory::Pool* pool = inventory_.FindPool(target);
      // This holds for kCreatePool too: it fills in a pool the inventory already lists under that
      // id and does not add a new one.
      if (pool == nullptr) return refuse(kNotFound, "no storage pool " + std::to_string(target));
      if (command.code == kGetPoolInfo) return reply(kPoolInfo, backup_records::PoolRecord(*pool));
      if (command.code == kGetArchives) {
        return reply(kArchives, backup_records::Archives(inventory_, pool->id));
      }
      if (command.code == kCreatePool) {
        std::string name;
        std::string path;
        if (payload.size() != 2481 || !backup_records::ReadText(payload, 4, 128, &name) ||
            !backup_records::ReadText(payload, 132, 260, &path) || !Keepable(name) ||
            !Keepable(path)) {
          return refuse(kBadRequest, "a pool record is 2481 bytes with a name and a path");
        }
        pool->name = name;
        pool->path = path;
        pool->state = 3;
        return kept();
      }
      if (command.code == kClearPool) {
        // Drops the inventory's entries for this pool's archives; the pool itself and its
        // attachments stay.
        std::erase_if(inventory_.archives,
                      [&](const Inventory::Archive& archive) { return archive.pool == pool->id; });
        return kept();
      }
      // The port follows the target name directly: 36 + 512 = 548. Address and target are filled
      // in by the checks below, which also limit the port to 1 through 65535.
      Inventory::Attachment attachment{pool->id, "", backup_records::ReadU32(payload, 548), ""};
      if (payload.size() != 808 || !backup_records::ReadText(payload, 4, 32, &attachment.address) ||
          !backup_records::ReadText(payload, 36, 512, &attachment.target) ||
          !Keepable(attachment.address) || !Keepable(attachment.target) || attachment.port == 0 ||
          attachment.port > 65535) {
        return refuse(kBadRequest, "an attach request is 808 bytes with an address, a name and a port");
      }
      inventory_.attachments.push_back(attachment);
      if (!Keep()) return refuse(29, "cannot keep the inventory in " + options_.dataFolder);
      // Success here is four zero bytes under a code of its own, not a status message; refusals
      // still come as status messages.
      return reply(kAttachResult, std::vector<uint8_t>(4));
    }
    case kDeleteObject: {
      std::string path;
      if (!backup_records::ReadWideText(payload, &path)) {
        return refuse(kBadRequest, "an object path is UTF-16 text with its NUL");
      }
      // The path must match exactly, letter case included. Every archive with that path goes, and
      // a count of zero tells an unknown path from a deleted one.
      const std::size_t removed = std::erase_if(
          inventory_.archives, [&](const Inventory::Archive& archive) { return archive.path == path; });
      if (removed == 0) return refuse(kNotFound, "no stored object " + path);
      return kept();
    }
    case kStartJob:
    case kStopJob:
    case kGetStat:
    case kGetLogs:
    case kMachineControl:
    case kEsxConnect:
    case kRegisterEsx:
      // An unknown agent is told apart from a known one that is offline. The handlers behind this
      // call rely on both tests having passed.
      if (!inventory_.HasAgent(target)) return refuse(kNotFound, "no agent " + std::to_string(target));
      if (!inventory_.IsAgentOnline(target)) {
        return refuse(kAgentOffline, "agent " + std::to_string(target) + " is offline");
      }
      return AnswerAgent(command, reply);
    case kGetServers:
    case kGetHostInfo:
    case kGetMachines:
    case kEnumerate:
    case kUnregisterEsx: {
      // These commands are answered from the inventory alone, so they work for an offline agent as
      // well.
      if (!inventory_.HasAgent(target)) return refuse(kNotFound, "no agent " + std::to_string(target));
      if (command.code == kGetServers) return reply(kServers, backup_records::Servers(inventory_, target));
      if (command.code == kEnumerate) return AnswerEnumerate(command, reply);
      if (command.code == kUnregisterEsx) {
        std::string name;
        if (payload.size() != 64 || !backup_records::ReadText(payload, 0, 64, &name)) {
          return refuse(kBadRequest, "an ESX name is 64 bytes with its NUL");
        }
        // All three conditions matter: a Hyper-V host is never removed here, nor is another
        // agent's ESX host of the same name.
        const std::size_t removed = std::erase_if(inventory_.hosts, [&](const Inventory::Host& host) {
          return host.esx && host.agent == target && host.name == name;
        });
        if (removed == 0) return refuse(kNotFound, "no ESX server " + name);
        return kept();
      }
      if (command.code == kGetHostInfo) {
        for (const Inventory::Host& host : inventory_.hosts) {
          if (!host.esx && host.agent == target) return reply(kHostInfo, backup_records::HostInfo(host));
        }
        return refuse(kNotFound, "agent " + std::to_string(target) + " has no Hyper-V host");
      }
      // The machines of the host the query names: the agent's Hyper-V host, or its ESX host of
      // that address.
      std::string address;
      if (payload.size() != 177 || !backup_records::ReadText(payload, 12, 16, &address)) {
        return refuse(kBadRequest, "a host query is 177 bytes");
      }
      // Kind 1 selects the agent's Hyper-V host and ignores the address; kind 10 needs an ESX host
      // with exactly that address. Another kind matches nothing and ends in the refusal after the
      // loop.
      const uint32_t kind = backup_records::ReadU32(payload, 0);
      for (const Inventory::Host& host : inventory_.hosts) {
        if (host.agent != target) continue;
        if ((kind == 1 && !host.esx) || (kind == 10 && host.esx && host.host == address)) {
          return reply(kMachines, backup_records::Machines(inventory_, host));
        }
      }
      return refuse(kNotFound, "no such host of agent " + std::to_string(target));
    }
    default: {
      char text[64];
      // The longest text, with eight hex digits, is 30 characters, so the buffer holds it. The
      // connection stays open after an unsupported command.
      std::snprintf(text, sizeof text, "unsupported command 0x%X", command.code);
      return refuse(1, text);
    }
  }
}

// Sends the messages listed in the push file to each logged-in connection and returns the number
// of frames written: two messages to three connections give 6. Without a file it returns 0. The
// file is parsed before lock_ is taken, so reading it holds up no connection.
int BackupServer::PushMessages() {
  std::ifstream file(options_.dataFolder + "/push");
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> messages;
  std::string line;
  while (std::getline(file, line)) {
    // "CODE KIND TEXT": the code in hex ("0x...") or decimal, the kind in decimal.
    char* end = nullptr;
    const unsigned long code = std::strtoul(line.c_str(), &end, 0);
    // A line is skipped when it has no leading number or when something other than a space follows
    // it; the remaining lines are still sent.
    if (end == line.c_str() || *end != ' ') continue;
    const char* kindText = end + 1;
    const unsigned long kind = std::strtoul(kindText, &end, 10);
    // The text is optional: "0x10 2" is a message with an empty text, while "0x10 2x" is skipped.
    // A code that does not fit the frame's 32 bits is skipped too.
    if (end == kindText || (*end != ' ' && *end != '\0') || code > 0xFFFFFFFFul) continue;
    const std::string text = *end == ' ' ? std::string(end + 1) : std::string();
    // The fixed part starts out zeroed. With the text "Disk full" the record is 340 + 9 + 1 = 350
    // bytes.
    std::vector<uint8_t> record(kEventTextOffset);
    Put32(record, 4, static_cast<uint32_t>(kind));
    record.insert(record.end(), text.begin(), text.end());
    record.push_back(0);
    messages.emplace_back(static_cast<uint32_t>(code), std::move(record));
  }
  int sent = 0;
  // Held through all the writes, so no client can be reaped while it is being written to.
  std::lock_guard<std::mutex> hold(lock_);
  for (Client& client : clients_) {
    if (client.done || !client.loggedIn) continue;
    for (const auto& [code, record] : messages) {
      std::lock_guard<std::mutex> writing(client.writeLock);
      // Context 0 is used because a push answers no command. A failed write may have left part of
      // a frame in the stream, after which the peer could not find the next one, so the connection
      // is ended.
      if (!backup_transport::WriteFrame(client.socket, kServerId, client.session, 0, code,
                                        record.data(), static_cast<uint32_t>(record.size()))) {
        shutdown(client.socket, SHUT_RDWR);  // its reader ends and the connection is reaped
        break;
      }
      ++sent;
    }
  }
  return sent;
}

std::vector<uint8_t> BackupServer::MailRule() {
  std::lock_guard<std::mutex> hold(ruleLock_);
  std::ifstream file(options_.dataFolder + "/mail-rule.bin", std::ios::binary);
  std::vector<uint8_t> rule((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  // A missing file gives an all-zero rule, and a file of another length is padded or cut, so the
  // answer has the size the setter demands.
  rule.resize(kMailRuleSize);
  return rule;
}

// One volume: the data folder's file system as the local drive "C:\".
std::vector<uint8_t> BackupServer::Volumes() const {
  std::vector<uint8_t> volume(kVolumeSize);
  const char16_t name[] = u"C:\\";
  // Each UTF-16 unit is stored low byte first, so 'C' becomes 0x43 0x00. The terminating NUL needs
  // no write, as the record begins zeroed.
  for (std::size_t i = 0; i < 3; ++i) {
    volume[2 * i] = static_cast<uint8_t>(name[i]);
    volume[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  struct statvfs figures {};
  // If the file system cannot be queried, the field at 532 and both sizes stay zero, and the
  // volume is still listed.
  if (statvfs(options_.dataFolder.c_str(), &figures) == 0) {
    Put32(volume, 532, 1);
    // Widened before multiplying, so a large volume cannot overflow: 1000 blocks of 4096 bytes
    // give 4096000. The second figure uses f_bavail, the space open to unprivileged users, which
    // may be less than all free blocks.
    Put64(volume, 536, static_cast<uint64_t>(figures.f_blocks) * figures.f_frsize);
    Put64(volume, 544, static_cast<uint64_t>(figures.f_bavail) * figures.f_frsize);
  }
  volume[553] = 0x01;  // local
  return volume;
}

void BackupServer::AnswerEnumerate(
    const backup_transport::Frame& command,
    const std::function<void(uint32_t, const std::vector<uint8_t>&)>& reply) {
  const std::vector<uint8_t>& payload = command.payload;
  // The agent-wide enumeration carries nothing; one host's carries its credential record.
  if (payload.empty()) return reply(kEnumerateResult, backup_records::EnumerateResult(inventory_, nullptr));
  // Offsets are counted from here: address at 268, login at 284, password at 305, and zeros from
  // 433 to the end.
  constexpr std::size_t kCredentials = 264;
  std::string address;
  std::string login;
  std::string password;
  // The record states its own size and a count of 1 in its first two fields. Both are checked, as
  // are the unused bytes, so a record with another layout is refused instead of misread.
  if (payload.size() != 602 || backup_records::ReadU32(payload, 0) != 602 ||
      backup_records::ReadU32(payload, 4) != 1 || !Zero(payload, 8, kCredentials + 4) ||
      !backup_records::ReadText(payload, kCredentials + 4, 16, &address) ||
      !backup_records::ReadText(payload, kCredentials + 20, 21, &login) ||
      !backup_records::ReadText(payload, kCredentials + 41, 128, &password) ||
      !Zero(payload, kCredentials + 169, 602)) {
    return reply(kStatusMessage, Status(1, kBadRequest, "an ESX enumeration is 602 bytes with one credential record"));
  }
  const Inventory::Host* host = inventory_.FindHost(command.addressee, true, address);
  if (host == nullptr) {
    return reply(kStatusMessage, Status(1, kNotFound, "no ESX host " + address + " at agent " +
                                                          std::to_string(command.addressee)));
  }
  reply(kEnumerateResult, backup_records::EnumerateResult(inventory_, host));
}

// Looks the three texts up in the inventory's list of known ESX logins, all compared exactly; no
// host is contacted. Needs inventoryLock_ held.
bool BackupServer::AcceptsEsxLogin(const std::string& address, const std::string& login,
                                   const std::string& password) const {
  for (const Inventory::EsxLogin& known : inventory_.esxLogins) {
    if (known.host == address && known.login == login && known.password == password) return true;
  }
  return false;
}

// Reached after AnswerInventory has found the agent known and online, and with inventoryLock_
// still held.
void BackupServer::AnswerAgent(
    const backup_transport::Frame& command,
    const std::function<void(uint32_t, const std::vector<uint8_t>&)>& reply) {
  const auto refuse = [&](uint32_t code, const std::string& text) {
    reply(kStatusMessage, Status(1, code, text));
  };
  const auto kept = [&] {
    if (Keep()) {
      reply(kStatusMessage, Status(0, 0, ""));
    } else {
      refuse(29, "cannot keep the inventory in " + options_.dataFolder);
    }
  };
  const std::vector<uint8_t>& payload = command.payload;
  const uint32_t agent = command.addressee;
  switch (command.code) {
    case kGetStat:
      return reply(kStat, backup_records::Jobs(inventory_, agent));
    case kGetLogs: {
      const std::string path = options_.dataFolder + "/agent-" + std::to_string(agent) + ".log";
      // Opened at its end, so that tellg gives the file's size without reading it.
      std::ifstream file(path, std::ios::binary | std::ios::ate);
      if (!file) return refuse(kNotFound, "agent " + std::to_string(agent) + " has no log");
      const std::streamoff whole = file.tellg();
      if (whole < 0) return refuse(kNotFound, "agent " + std::to_string(agent) + "'s log cannot be read");
      // The whole log; one longer than an answer carries is its newest part, after a line that
      // says so and how big the log is.
      const std::size_t size = static_cast<std::size_t>(whole);
      // For a log of 70000000 bytes, 67108348 are sent and reading starts at offset 2891652. A log
      // within the limit is sent from offset 0 with no notice.
      const std::size_t sent = std::min(size, kMaxLogBytes);
      std::string text = size == sent ? std::string()
                                      : "[The agent's log is " + std::to_string(size) + " bytes; its last " +
                                            std::to_string(sent) + " bytes follow.]\r\n";
      const std::size_t start = text.size();
      text.resize(start + sent);
      file.seekg(static_cast<std::streamoff>(size - sent));
      file.read(text.data() + start, static_cast<std::streamsize>(sent));
      // Trims the text to what was really read, in case the file became shorter after its size was
      // taken.
      text.resize(start + static_cast<std::size_t>(file.gcount()));
      return reply(kLogs, backup_records::Logs(text));
    }
    case kEsxConnect: {
      std::string address;
      std::string login;
      std::string password;
      if (payload.size() != 548 || !backup_records::ReadText(payload, 0, 64, &address) ||
          !backup_records::ReadText(payload, 64, 32, &login) ||
          !backup_records::ReadText(payload, 96, 128, &password) || !Zero(payload, 224, 548)) {
        return refuse(kBadRequest, "an ESX connect request is 548 bytes: address, login, password");
      }
      std::vector<uint8_t> result(4);
      // A login the host does not accept is a normal answer holding 1, not a refusal;
      // registration, by contrast, refuses it with a status message.
      Put32(result, 0, AcceptsEsxLogin(address, login, password) ? 0 : 1);
      return reply(kEsxConnectResult, result);
    }
    case kRegisterEsx: {
      std::string address;
      std::string login;
      std::string password;
      // The password is at 192, not directly after the login; the 64 bytes between them and the
      // last 64 must be zero.
      if (payload.size() != 320 || !backup_records::ReadText(payload, 0, 64, &address) ||
          !backup_records::ReadText(payload, 64, 64, &login) || !Zero(payload, 128, 192) ||
          !backup_records::ReadText(payload, 192, 64, &password) || !Zero(payload, 256, 320) ||
          address.empty() || !Keepable(address)) {
        return refuse(kBadRequest, "an ESX registration is 320 bytes: address, login, password at 192");
      }
      if (!AcceptsEsxLogin(address, login, password)) {
        return refuse(kLogonFailure, "the ESX host " + address + " refused the login");
      }
      // Registering a host again adds no second entry but still reports success. The address also
      // serves as the host's name, which is what unregistering later compares.
      if (inventory_.FindHost(agent, true, address) == nullptr) {
        inventory_.hosts.push_back(Inventory::Host{agent, true, address, address});
      }
      return kept();
    }
    case kStopJob: {
      if (payload.size() != 4) return refuse(kBadRequest, "a stop-job request is a job id, 4 bytes");
      const uint32_t id = backup_records::ReadU32(payload, 0);
      // Both the id and the agent must match, so one agent's job cannot be stopped through another
      // agent.
      const std::size_t removed = std::erase_if(inventory_.jobs, [&](const Inventory::Job& job) {
        return job.agent == agent && job.id == id;
      });
      if (removed == 0) return refuse(kNotFound, "no job " + std::to_string(id));
      return kept();
    }
    case kMachineControl:
      return AnswerMachineControl(command, reply);
    // This stands for kStartJob, the one code left of the seven the caller passes on. A code added
    // to the caller's list needs its own case here, or its payload is taken for a job record.
    default:
      return AnswerStartJob(command, reply);
  }
}

// The request holds the machine's id at 0, the action at 64 and the host address at 72. The action
// changes the inventory's record of the machine, which is then saved.
void BackupServer::AnswerMachineControl(
    const backup_transport::Frame& command,
    const std::function<void(uint32_t, const std::vector<uint8_t>&)>& reply) {
  const std::vector<uint8_t>& payload = command.payload;
  std::string id;
  std::string address;
  if (payload.size() != 493 || !backup_records::ReadText(payload, 0, 64, &id) ||
      !Zero(payload, 68, 72) || !backup_records::ReadText(payload, 72, 16, &address) ||
      !Zero(payload, 88, 493)) {
    return reply(kStatusMessage, Status(1, kBadRequest, "a machine control request is 493 bytes"));
  }
  Inventory::Machine* machine = inventory_.FindMachine(command.addressee, id);
  if (machine == nullptr) return reply(kStatusMessage, Status(1, kNotFound, "no machine " + id));
  // Stays false when the agent has no host entry for this machine, which is then treated as a
  // Hyper-V machine.
  bool esx = false;
  for (const Inventory::Host& host : inventory_.hosts) {
    if (host.host == machine->host && host.agent == command.addressee) esx = host.esx;
  }
  // An ESX machine names its host; a Hyper-V machine's address field stays zero.
  if ((esx && address != machine->host) || (!esx && !address.empty())) {
    return reply(kStatusMessage, Status(1, kBadRequest, "the host address does not match machine " + id));
  }
  // Maps each action to the state the machine ends in: action 4 gives state 2, for instance. The
  // state it was in before plays no part.
  static constexpr struct {
    uint32_t action;
    uint32_t state;
  } kStates[] = {{1, 2}, {2, 3}, {3, 3}, {4, 2}, {5, 0x8000}, {6, 0x8001}, {7, 2}};
  const uint32_t action = backup_records::ReadU32(payload, 64);
  if (action == 20) {
    // The host is copied because machine points into the vector being erased from: its elements
    // shift while the condition is still being evaluated. The pointer must not be used after this.
    const std::string host = machine->host;
    std::erase_if(inventory_.machines, [&](const Inventory::Machine& m) {
      return m.host == host && m.name == id;
    });
  } else {
    const auto found = std::find_if(std::begin(kStates), std::end(kStates),
                                    [&](const auto& entry) { return entry.action == action; });
    if (found == std::end(kStates)) {
      return reply(kStatusMessage, Status(1, kBadRequest, "no machine action " + std::to_string(action)));
    }
    machine->state = found->state;
  }
  if (!Keep()) return reply(kStatusMessage, Status(1, 29, "cannot keep the inventory"));
  reply(kStatusMessage, Status(0, 0, ""));
}

// Checks the job record and adds a job to the inventory, plus a new machine when the job is a
// clone. Every check comes before the first change, so a refused request leaves nothing behind in
// the lists.
void BackupServer::AnswerStartJob(
    const backup_transport::Frame& command,
    const std::function<void(uint32_t, const std::vector<uint8_t>&)>& reply) {
  const auto refuse = [&](uint32_t code, const std::string& text) {
    reply(kStatusMessage, Status(1, code, text));
  };
  const std::vector<uint8_t>& payload = command.payload;
  const uint32_t agent = command.addressee;
  // Every text field of the record ends inside its field.
  static constexpr std::pair<std::size_t, std::size_t> kTexts[] = {
      {36, 260},   {296, 260},  {560, 260},  {824, 260},  {1350, 24},   {1374, 21},
      {1395, 128}, {1523, 260}, {2047, 260}, {2307, 64},  {2631, 260},  {2891, 128},
      {4969, 260}, {5229, 260}, {5489, 260}, {5749, 260}};
  // Each entry has the same index as its field in kTexts.
  std::string texts[std::size(kTexts)];
  if (payload.size() != 6009) return refuse(kBadRequest, "a job record is 6009 bytes");
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    // All sixteen fields are checked, including those not used below, so one unterminated text
    // refuses the whole record.
    if (!backup_records::ReadText(payload, kTexts[i].first, kTexts[i].second, &texts[i]) ||
        !Keepable(texts[i])) {
      return refuse(kBadRequest, "the job record's text at " + std::to_string(kTexts[i].first) +
                                     " does not end in its field");
    }
  }
  // These indexes follow the order of kTexts: 1 is the field at 296, 4 at 1350, 7 at 1523, 10 at
  // 2631 and 12 at 4969. An entry inserted into the table shifts them.
  const std::string& machinePath = texts[1];
  const std::string& esxAddress = texts[4];
  const std::string& machineName = texts[7];
  const std::string& cloneName = texts[10];
  const std::string& poolPath = texts[12];
  const uint32_t kind = backup_records::ReadU32(payload, 0);
  if (kind == 0) return refuse(kBadRequest, "a job record of kind 0 names no job");
  Inventory::Job job{agent, 1, kind, ""};
  // One more than the highest id among the jobs of all agents: with jobs 4 and 9 the new one is
  // 10, and with none it is 1. The id of a removed job can come back if it was the highest.
  for (const Inventory::Job& known : inventory_.jobs) job.id = std::max(job.id, known.id + 1);
  const uint32_t startedState = backup_records::ReadU32(payload, 16) != 0 ? 2 : 3;
  // Kind 11 clones on the ESX host the record names, under the name it gives; kind 10 clones on
  // the agent's Hyper-V host under a name made from the source's path.
  if (kind == 10 || kind == 11) {
    // A clone: a new machine on the host of its source.
    std::string host;
    std::string name;
    if (kind == 11) {
      if (inventory_.FindHost(agent, true, esxAddress) == nullptr) {
        return refuse(kNotFound, "no ESX host " + esxAddress + " at agent " + std::to_string(agent));
      }
      host = esxAddress;
      name = cloneName;
    } else {
      for (const Inventory::Host& known : inventory_.hosts) {
        if (known.agent == agent && !known.esx) host = known.host;
      }
      if (host.empty()) return refuse(kNotFound, "agent " + std::to_string(agent) + " has no Hyper-V host");
      // A source path of "D:\vm\web" gives the name "web (Clone)".
      name = LastComponent(machinePath) + " (Clone)";
    }
    // The first test catches a kind 11 record with no clone name, the second a kind 10 path
    // without a last component.
    if (name.empty() || name == " (Clone)") return refuse(kBadRequest, "a clone names no machine");
    // The flag at offset 16 decides the new machine's state for kind 10 alone; a kind 11 clone
    // gets state 3 whatever the flag says.
    inventory_.machines.push_back({host, name, kind == 10 ? startedState : 3u});
    job.machine = name;
  } else {
    // Only kind 2 must name a storage pool, and its path must equal a listed pool's path exactly;
    // other kinds are not checked for one.
    const bool usesPool = kind == 2;
    if (usesPool && std::none_of(inventory_.pools.begin(), inventory_.pools.end(),
                                 [&](const Inventory::Pool& pool) { return pool.path == poolPath; })) {
      return refuse(kNotFound, "no storage pool at '" + poolPath + "'");
    }
    // The explicit name wins; the path's last component is used when that field is empty.
    job.machine = !machineName.empty() ? machineName : LastComponent(machinePath);
    if (job.machine.empty()) return refuse(kBadRequest, "the job names no machine");
  }
  inventory_.jobs.push_back(job);
  // One save covers the job and, for a clone, the machine added above.
  if (!Keep()) return refuse(29, "cannot keep the inventory in " + options_.dataFolder);
  reply(kStatusMessage, Status(0, 0, ""));
}
