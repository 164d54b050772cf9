#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backup/frame.h"

struct BackupServerOptions {
  std::string dataFolder;
  std::string listenAddress = "127.0.0.1";
  uint16_t port = 0;
};

// The local backup server: accepts the transport's connections and answers, per connection on
// its own thread, the commands it knows:
// - 0x2001 ping: a status message with status 0;
// - 0x5005 set mail notification rule (the 1581-byte rule): kept in DATA/mail-rule.bin, status 0;
//   a rule of another size: status 1, code 87;
// - 0x5006 get mail notification rule: 0x5007 with the rule kept (all zero before the first);
// - 0x700B get volumes: 0x700C with one volume record of the data folder's file system;
// - any other code: status 1 with code 1 and "unsupported command 0x...".
// Answers carry the command's context, the server's id 1 as sender and the command's sender as
// addressee. A connection that sends a frame beyond the framing's limit is closed. Start and
// Stop belong to one owner thread.
class BackupServer {
 public:
  explicit BackupServer(BackupServerOptions options);
  ~BackupServer();
  BackupServer(const BackupServer&) = delete;
  BackupServer& operator=(const BackupServer&) = delete;

  // Listens; false with `error` naming what failed.
  bool Start(std::string* error);
  uint16_t Port() const { return port_; }
  // Closes the listener and every connection and waits for their threads.
  void Stop();

 private:
  // At most this many connections are served at once; a further one is closed at once.
  static constexpr std::size_t kMaxClients = 64;

  struct Client {
    int socket = -1;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void Accept();
  void Serve(Client& client);
  // With lock_ held: joins and forgets the connections that have ended.
  void ReapEnded();
  void Answer(int socket, const backup_transport::Frame& command);
  std::vector<uint8_t> MailRule();
  std::vector<uint8_t> Volumes() const;

  const BackupServerOptions options_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex lock_;
  std::list<Client> clients_;  // guarded by lock_
  std::mutex ruleLock_;        // the stored rule's file
};
