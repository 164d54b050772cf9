#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/os/net.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/control_settings.h"

namespace storage_service::control {

class ControlAccounts;
class ControlConnection;

// The storage service's control listener: the control port (3261) and the service channel
// (3262), each with an accepting thread and one thread per client connection, all answering
// through one command table with the accounts of the data folder.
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
  // is left listening then.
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
  };

  bool OpenPort(os::Socket* socket, std::uint16_t port, const char* what, std::uint16_t* bound,
                std::string* error);
  void AcceptLoop(os::Socket* socket);
  void ReapFinished();

  ControlSettings settings_;
  CommandTable table_;
  std::unique_ptr<ControlAccounts> accounts_;
  os::Socket controlSocket_;
  os::Socket serviceSocket_;
  std::uint16_t controlPort_ = 0;
  std::uint16_t servicePort_ = 0;
  std::thread controlAcceptor_;
  std::thread serviceAcceptor_;
  std::mutex lock_;  // guards connections_ and stopping_
  std::list<Running> connections_;
  bool stopping_ = false;
};

}  // namespace storage_service::control
