#include "platform/backup/server/backup_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/backup/server/records.h"

namespace {

using backup_records::Bytes;

constexpr uint32_t kServerId = 1;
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
constexpr std::size_t kEventTextOffset = 340;
// Status codes of the refusals.
constexpr uint32_t kBadRequest = 87;
constexpr uint32_t kNotFound = 2;
constexpr uint32_t kNotLoggedIn = 5;
constexpr time_t kSendLimitSeconds = 5;

void Put32(std::vector<uint8_t>& to, std::size_t offset, uint32_t value) {
  backup_transport::PutLittleEndian(to.data() + offset, value, 4);
}

void Put64(std::vector<uint8_t>& to, std::size_t offset, uint64_t value) {
  backup_transport::PutLittleEndian(to.data() + offset, value, 8);
}

Bytes Status(uint32_t status, uint32_t code, const std::string& description) {
  return backup_records::Status(status, code, description);
}

// A text the inventory's lines can hold.
bool Keepable(const std::string& text) {
  return text.find_first_of("\t\r\n") == std::string::npos;
}

}  // namespace

BackupServer::BackupServer(BackupServerOptions options) : options_(std::move(options)) {}

BackupServer::~BackupServer() { Stop(); }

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
  if (inet_pton(AF_INET, options_.listenAddress.c_str(), &address.sin_addr) != 1) {
    *error = "not an IPv4 address: '" + options_.listenAddress + "'";
    return false;
  }
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t length = sizeof address;
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *error = "cannot listen on " + options_.listenAddress + ":" + std::to_string(options_.port) +
             ": " + std::strerror(errno);
    return false;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread(&BackupServer::Accept, this);
  return true;
}

void BackupServer::Stop() {
  if (stopping_.exchange(true) || listener_ < 0) return;
  shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  close(listener_);
  std::list<Client> clients;
  {
    std::lock_guard<std::mutex> hold(lock_);
    clients.swap(clients_);
    for (Client& client : clients) shutdown(client.socket, SHUT_RDWR);
  }
  for (Client& client : clients) {
    client.thread.join();
    close(client.socket);
  }
}

void BackupServer::Accept() {
  for (;;) {
    const int s = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listener was shut down
    }
    // A peer that stops reading holds a write (a push under the connections' lock, an answer)
    // only this long; then its connection is closed.
    const timeval sendLimit{kSendLimitSeconds, 0};
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    std::lock_guard<std::mutex> hold(lock_);
    ReapEnded();
    if (stopping_ || clients_.size() >= kMaxClients) {
      close(s);
      if (stopping_) return;
      continue;
    }
    Client& client = clients_.emplace_back();
    client.socket = s;
    client.session = nextSession_++;
    client.thread = std::thread(&BackupServer::Serve, this, std::ref(client));
  }
}

void BackupServer::ReapEnded() {
  for (auto client = clients_.begin(); client != clients_.end();) {
    if (!client->done) {
      ++client;
      continue;
    }
    client->thread.join();
    close(client->socket);
    client = clients_.erase(client);
  }
}

void BackupServer::Serve(Client& client) {
  while (std::optional<backup_transport::Frame> command =
             backup_transport::ReadFrame(client.socket)) {
    Answer(client, *command);
  }
  shutdown(client.socket, SHUT_RDWR);
  client.done = true;
}

void BackupServer::Answer(Client& client, const backup_transport::Frame& command) {
  const auto send = [&](uint32_t sender, uint32_t addressee, uint32_t code,
                        const std::vector<uint8_t>& payload) {
    std::lock_guard<std::mutex> hold(client.writeLock);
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
    if (command.payload.size() != 608 || !backup_records::ReadText(command.payload, 96, 128, &login) ||
        !backup_records::ReadText(command.payload, 224, 128, &password)) {
      reply(kStatusMessage, Status(1, kBadRequest, "a login request is 608 bytes with two texts"));
      return;
    }
    bool right = false;
    {
      std::lock_guard<std::mutex> hold(inventoryLock_);
      right = login == inventory_.login && password == inventory_.password;
    }
    if (!right) {
      reply(kStatusMessage, Status(1, kNotLoggedIn, "wrong login or password"));
      return;
    }
    client.loggedIn = true;
    send(kServerId, client.session, kAccepted, {});
    return;
  }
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
      const std::string written = path + ".new";
      std::ofstream file(written, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(command.payload.data()),
                 static_cast<std::streamsize>(command.payload.size()));
      file.close();
      if (!file || std::rename(written.c_str(), path.c_str()) != 0) {
        reply(kStatusMessage, Status(1, 29, "cannot store the mail rule in " + path));
        return;
      }
      reply(kStatusMessage, Status(0, 0, ""));
      return;
    }
    case kGetMailRule:
      reply(kMailRule, MailRule());
      return;
    case kGetVolumes:
      reply(kVolumesInfo, Volumes());
      return;
    default: {
      std::lock_guard<std::mutex> hold(inventoryLock_);
      AnswerInventory(command, reply);
    }
  }
}

bool BackupServer::Keep() { return inventory_.Save(options_.dataFolder + "/inventory"); }

void BackupServer::AnswerInventory(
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
        std::erase_if(inventory_.archives,
                      [&](const Inventory::Archive& archive) { return archive.pool == pool->id; });
        return kept();
      }
      Inventory::Attachment attachment{pool->id, "", backup_records::ReadU32(payload, 548), ""};
      if (payload.size() != 808 || !backup_records::ReadText(payload, 4, 32, &attachment.address) ||
          !backup_records::ReadText(payload, 36, 512, &attachment.target) ||
          !Keepable(attachment.address) || !Keepable(attachment.target) || attachment.port == 0 ||
          attachment.port > 65535) {
        return refuse(kBadRequest, "an attach request is 808 bytes with an address, a name and a port");
      }
      inventory_.attachments.push_back(attachment);
      if (!Keep()) return refuse(29, "cannot keep the inventory in " + options_.dataFolder);
      return reply(kAttachResult, std::vector<uint8_t>(4));
    }
    case kDeleteObject: {
      std::string path;
      if (!backup_records::ReadWideText(payload, &path)) {
        return refuse(kBadRequest, "an object path is UTF-16 text with its NUL");
      }
      const std::size_t removed = std::erase_if(
          inventory_.archives, [&](const Inventory::Archive& archive) { return archive.path == path; });
      if (removed == 0) return refuse(kNotFound, "no stored object " + path);
      return kept();
    }
    case kGetServers:
    case kGetHostInfo:
    case kGetMachines:
    case kEnumerate:
    case kUnregisterEsx: {
      if (!inventory_.HasAgent(target)) return refuse(kNotFound, "no agent " + std::to_string(target));
      if (command.code == kGetServers) return reply(kServers, backup_records::Servers(inventory_, target));
      if (command.code == kEnumerate) return reply(kEnumerateResult, backup_records::EnumerateResult());
      if (command.code == kUnregisterEsx) {
        std::string name;
        if (payload.size() != 64 || !backup_records::ReadText(payload, 0, 64, &name)) {
          return refuse(kBadRequest, "an ESX name is 64 bytes with its NUL");
        }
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
      std::snprintf(text, sizeof text, "unsupported command 0x%X", command.code);
      return refuse(1, text);
    }
  }
}

int BackupServer::PushMessages() {
  std::ifstream file(options_.dataFolder + "/push");
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> messages;
  std::string line;
  while (std::getline(file, line)) {
    // "CODE KIND TEXT": the code in hex ("0x...") or decimal, the kind in decimal.
    char* end = nullptr;
    const unsigned long code = std::strtoul(line.c_str(), &end, 0);
    if (end == line.c_str() || *end != ' ') continue;
    const char* kindText = end + 1;
    const unsigned long kind = std::strtoul(kindText, &end, 10);
    if (end == kindText || (*end != ' ' && *end != '\0') || code > 0xFFFFFFFFul) continue;
    const std::string text = *end == ' ' ? std::string(end + 1) : std::string();
    std::vector<uint8_t> record(kEventTextOffset);
    Put32(record, 4, static_cast<uint32_t>(kind));
    record.insert(record.end(), text.begin(), text.end());
    record.push_back(0);
    messages.emplace_back(static_cast<uint32_t>(code), std::move(record));
  }
  int sent = 0;
  std::lock_guard<std::mutex> hold(lock_);
  for (Client& client : clients_) {
    if (client.done || !client.loggedIn) continue;
    for (const auto& [code, record] : messages) {
      std::lock_guard<std::mutex> writing(client.writeLock);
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
  rule.resize(kMailRuleSize);
  return rule;
}

// One volume: the data folder's file system as the local drive "C:\".
std::vector<uint8_t> BackupServer::Volumes() const {
  std::vector<uint8_t> volume(kVolumeSize);
  const char16_t name[] = u"C:\\";
  for (std::size_t i = 0; i < 3; ++i) {
    volume[2 * i] = static_cast<uint8_t>(name[i]);
    volume[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  struct statvfs figures {};
  if (statvfs(options_.dataFolder.c_str(), &figures) == 0) {
    Put32(volume, 532, 1);
    Put64(volume, 536, static_cast<uint64_t>(figures.f_blocks) * figures.f_frsize);
    Put64(volume, 544, static_cast<uint64_t>(figures.f_bavail) * figures.f_frsize);
  }
  volume[553] = 0x01;  // local
  return volume;
}
