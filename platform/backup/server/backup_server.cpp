#include "platform/backup/server/backup_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

constexpr uint32_t kServerId = 1;
constexpr uint32_t kStatusMessage = 0x4001;
constexpr uint32_t kPing = 0x2001;
constexpr uint32_t kSetMailRule = 0x5005;
constexpr uint32_t kGetMailRule = 0x5006;
constexpr uint32_t kMailRule = 0x5007;
constexpr uint32_t kGetVolumes = 0x700B;
constexpr uint32_t kVolumesInfo = 0x700C;
constexpr std::size_t kMailRuleSize = 1581;
constexpr std::size_t kVolumeSize = 810;

void Put32(std::vector<uint8_t>& to, std::size_t offset, uint32_t value) {
  backup_transport::PutLittleEndian(to.data() + offset, value, 4);
}

void Put64(std::vector<uint8_t>& to, std::size_t offset, uint64_t value) {
  backup_transport::PutLittleEndian(to.data() + offset, value, 8);
}

// A status message: status at 4, code at 8, the description from 12 with its NUL.
std::vector<uint8_t> Status(uint32_t status, uint32_t code, const std::string& description) {
  std::vector<uint8_t> payload(12);
  Put32(payload, 4, status);
  Put32(payload, 8, code);
  payload.insert(payload.end(), description.begin(), description.end());
  payload.push_back(0);
  return payload;
}

}  // namespace

BackupServer::BackupServer(BackupServerOptions options) : options_(std::move(options)) {}

BackupServer::~BackupServer() { Stop(); }

bool BackupServer::Start(std::string* error) {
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
    std::lock_guard<std::mutex> hold(lock_);
    ReapEnded();
    if (stopping_ || clients_.size() >= kMaxClients) {
      close(s);
      if (stopping_) return;
      continue;
    }
    Client& client = clients_.emplace_back();
    client.socket = s;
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
    Answer(client.socket, *command);
  }
  shutdown(client.socket, SHUT_RDWR);
  client.done = true;
}

void BackupServer::Answer(int socket, const backup_transport::Frame& command) {
  const auto reply = [&](uint32_t code, const std::vector<uint8_t>& payload) {
    backup_transport::WriteFrame(socket, kServerId, command.sender, command.context, code,
                                 payload.data(), static_cast<uint32_t>(payload.size()));
  };
  switch (command.code) {
    case kPing:
      reply(kStatusMessage, Status(0, 0, ""));
      return;
    case kSetMailRule: {
      if (command.payload.size() != kMailRuleSize) {
        reply(kStatusMessage,
              Status(1, 87,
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
      char text[64];
      std::snprintf(text, sizeof text, "unsupported command 0x%X", command.code);
      reply(kStatusMessage, Status(1, 1, text));
    }
  }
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
