#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backup/frame.h"
#include "platform/backup/server/inventory.h"

struct BackupServerOptions {
  std::string dataFolder;
  std::string listenAddress = "127.0.0.1";
  uint16_t port = 0;
};

// The local backup server: accepts the transport's connections and answers, per connection on
// its own thread, the console's commands from its inventory (inventory.h, DIR/inventory), which
// it rewrites after every change it is told:
// - 0x3002 login (the 608-byte client info, login at 96, password at 224): 0x3003 with the
//   server's id 1 as sender and the connection's session id as addressee; a wrong login or a
//   malformed request: status 1. Every other command but the ping needs a login first (status
//   1, code 5).
// - 0x2001 ping: 0x2002 echo. 0x5001 clients (selector 1 pools, 2 agents): 0x5002. 0x5003: the
//   version 0x5004. 0x5005 / 0x5006: the mail rule kept in DATA/mail-rule.bin (0x5007). 0x6006
//   the console login (512 bytes): kept, status 0.
// - Pools, addressed by their client id: 0x7001 its record 0x7002; 0x7003 create (2481 bytes:
//   name, path; the pool becomes active); 0x7010 clear (its archives go); 0x700B the volumes
//   0x700C; 0x7013 its archives 0x7014; 0x7011 attach (808 bytes: address, target, port) 0x7012.
//   0x700E delete object (a UTF-16 path with its NUL): the archive of that path goes.
// - Agents, addressed by their id: 0x8015 their servers 0x8016; 0x8005 their Hyper-V host's
//   record 0x8006; 0x800F (the 177-byte host query) the machines of the Hyper-V host or of the
//   ESX host of the query's address, 0x8010; 0x8011 enumerate 0x8012; 0x8014 (a 64-byte name)
//   unregisters that ESX host.
// - Commands to an online agent (an offline one: status 1, code 21): 0x8003 its jobs 0x8004;
//   0x8001 start a job (the 6009-byte record, every text ending in its field; a backup names a
//   pool's path; a clone, kind 10 or 11, adds its machine to the source's host), kept with a new
//   id; 0x8002 stop (the job's id, 4 bytes) removes it; 0x800C machine control (493 bytes: id,
//   action, an ESX machine's host address at 72) keeps the machine's state or removes it; 0x8007
//   the agent's log from DIR/agent-ID.log, whole (one past what a message carries, about
//   64 MiB: its newest part after a line naming its size) 0x8008; 0x800D ESX connect (548
//   bytes) 0x800E with status 0 when an "esxlogin" line accepts the login; 0x8013 register (320
//   bytes, the password at 192) adds that ESX host to the agent; 0x8011 with one host's 602-byte
//   credentials answers that host's machines.
// - A payload malformed at its record's offsets, an unknown pool, agent or host, or a text that
//   cannot be kept (a tab or line break): status 1 with code 87 or 2 and a description; any
//   other code: status 1, code 1, "unsupported command 0x...".
// Answers carry the command's context. PushMessages sends the lines of DATA/push to every
// logged-in connection. A connection that sends a frame beyond the framing's limit is closed,
// and so is one that sends a frame beyond kMaxPreLoginPayload before its login. When every place
// is taken, the oldest connection that has not logged in gives way to a newcomer, so that idle
// clients never lock out one that logs in; only logged-in connections fill the places for good.
// Start, Stop and PushMessages belong to one owner thread.
class BackupServer {
 public:
  explicit BackupServer(BackupServerOptions options);
  ~BackupServer();
  BackupServer(const BackupServer&) = delete;
  BackupServer& operator=(const BackupServer&) = delete;

  // Reads the inventory and listens; false with `error` naming what failed.
  bool Start(std::string* error);
  // Sends each line "CODE KIND TEXT" of DATA/push (CODE hex or decimal) to every logged-in
  // connection as an unsolicited message: the event record (kind at 4, text from 340). Returns
  // the number of messages sent.
  int PushMessages();
  uint16_t Port() const { return port_; }
  // Closes the listener and every connection and waits for their threads.
  void Stop();

 private:
  // At most this many connections are served at once; a further one is closed at once when
  // all of them have logged in.
  static constexpr std::size_t kMaxClients = 64;
  // Connections the system holds for the acceptor: a burst of newcomers as large as the places
  // waits there instead of having its connects dropped and retried a second later.
  static constexpr int kBacklog = 128;
  // Before its login a connection sends a ping or the 608-byte login and little else.
  static constexpr uint32_t kMaxPreLoginPayload = 4096;

  struct Client {
    int socket = -1;
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<bool> loggedIn{false};  // set under lock_
    bool gaveWay = false;               // guarded by lock_: shut down for a newcomer
    uint32_t session = 0;
    std::mutex writeLock;  // a push and an answer never interleave their frames
  };
  void Accept();
  void Serve(Client& client);
  // With lock_ held: joins and forgets the connections that have ended.
  void ReapEnded();
  // With lock_ held: whether a place is free for a newcomer, made by shutting the oldest
  // connection that has not logged in down when none is.
  bool MakeRoom();
  void Answer(Client& client, const backup_transport::Frame& command);
  // With inventoryLock_ held: the answer to a command of a logged-in connection.
  void AnswerInventory(const backup_transport::Frame& command,
                       const std::function<void(uint32_t, const std::vector<uint8_t>&)>& reply);
  // With inventoryLock_ held: the commands to one online agent of the inventory.
  using Reply = std::function<void(uint32_t, const std::vector<uint8_t>&)>;
  void AnswerAgent(const backup_transport::Frame& command, const Reply& reply);
  void AnswerEnumerate(const backup_transport::Frame& command, const Reply& reply);
  void AnswerMachineControl(const backup_transport::Frame& command, const Reply& reply);
  void AnswerStartJob(const backup_transport::Frame& command, const Reply& reply);
  bool AcceptsEsxLogin(const std::string& address, const std::string& login,
                       const std::string& password) const;
  // With inventoryLock_ held: keeps the changed inventory; false when it could not be written.
  bool Keep();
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
  std::mutex inventoryLock_;
  Inventory inventory_;  // guarded by inventoryLock_
  uint32_t nextSession_ = 100;  // guarded by lock_
};
