#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/os/net.h"
#include "platform/storage_service/admission/connection_admission.h"
#include "platform/storage_service/admission/guess_pacing.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/control_settings.h"

namespace storage_service::control {

class ControlAccounts;
class ControlConnection;

// The storage service's control listener: the control port (3261) and the service channel
// (3262), each with an accepting thread and one thread per client connection, all answering
// through one command table with the accounts of the data folder.
//
// Connections are bounded (ControlSettings, ConnectionAdmission): those that have not logged in
// count apart from those that have, with lower caps in all and per peer address; a newcomer
// over its peer's cap, or whose thread cannot be made, is closed at once, and one that finds the
// pool full takes the place of the oldest of the peer that holds the most, so a flood from
// some addresses keeps nobody else from logging in; a login over the logged-in caps is not
// kept. A failing accept (out of descriptors) backs off instead of spinning; a reaping thread
// ends finished connections as they finish, so their descriptors come back without waiting for
// the next accept.
//
// Start and Stop belong to the owner's thread; the ports may be read from any thread after a
// successful Start. The destructor stops.
class ControlListener {
 public:
  // Serves the service's own table (MakeServiceCommandTable).
  explicit ControlListener(ControlSettings settings);
  // Serves `table` (tests add handlers of their own).
  ControlListener(ControlSettings settings, CommandTable table);
  ~ControlListener();
  ControlListener(const ControlListener&) = delete;
  ControlListener& operator=(const ControlListener&) = delete;

  // Opens the accounts and both listening sockets and starts accepting. False with `error`
  // naming what failed (the file, or the address and port with the system's reason); nothing
  // is left listening then. The control interface kept in the accounts (address, port) is
  // listened on in place of the settings' own; when it cannot be, the settings' own are, and
  // the log says why.
  bool Start(std::string* error);
  // Stops accepting, ends every connection and waits for their threads. Safe to call twice.
  void Stop();

  // The bound ports (the ephemeral ones when 0 was asked for); 0 before Start.
  std::uint16_t ControlPort() const { return controlPort_; }
  std::uint16_t ServicePort() const { return servicePort_; }
  // The accounts in use, for the commands that change them; null before Start.
  ControlAccounts* Accounts() const { return accounts_.get(); }

 private:
  struct Running {
    std::shared_ptr<ControlConnection> connection;
    std::thread thread;
    ConnectionAdmission::Id id;
  };

  bool OpenPort(os::Socket* socket, std::uint16_t port, const char* what, std::uint16_t* bound,
                std::string* error);
  // Opens the control port and the service channel on the settings' address; false with
  // `error` and neither open when one cannot be.
  bool OpenPorts(std::string* error);
  void AcceptLoop(os::Socket* socket);
  // Serves `client` on a thread of its own (closing the connection that gives way to it), or
  // closes it, its place given back, when its peer's cap is reached or no thread or memory is
  // left for it. Called with lock_ held.
  void Admit(os::Socket client);
  // Starts the connection of `client`, admitted as `id`, on a thread of its own and keeps it with
  // the others: empty, or why it could not (the client is closed then). Throws std::bad_alloc
  // when memory runs out first. Called with lock_ held.
  std::string StartConnection(os::Socket client, ConnectionAdmission::Id id);
  void ReapLoop();
  void Log(const std::string& line) const;

  ControlSettings settings_;
  CommandTable table_;
  std::unique_ptr<ControlAccounts> accounts_;
  os::Socket controlSocket_;
  os::Socket serviceSocket_;
  std::uint16_t controlPort_ = 0;
  std::uint16_t servicePort_ = 0;
  std::thread controlAcceptor_;
  std::thread serviceAcceptor_;
  std::thread reaper_;
  std::mutex lock_;  // guards the members below
  std::condition_variable changed_;  // a connection finished, one was reaped, or stopping_
  std::list<Running> connections_;
  ConnectionAdmission admission_;
  GuessPacing loginPacing_;  // of every connection's login answers
  unsigned long reaped_ = 0;  // connections reaped so far: a backing-off acceptor waits for it
  bool refusing_ = false;     // the last connection was refused: the next refusals are not logged
  bool acceptFailing_ = false;  // the last accept failed: the next failures are not logged
  bool stopping_ = false;
};

}  // namespace storage_service::control
