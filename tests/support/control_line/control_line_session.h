// A test's own control-protocol connection to a storage service: logged in as "root" through the
// control client's facade, it sends one command line at a time and gives the reply's text. The
// facade and COM are set up on the owner's thread when the session first logs in and shut down
// when it ends; one session at a time per process, one owner thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/host_id/host_id.h"

namespace test_support {

class ControlLineSession {
 public:
  ControlLineSession() = default;
  ~ControlLineSession();
  ControlLineSession(const ControlLineSession&) = delete;
  ControlLineSession& operator=(const ControlLineSession&) = delete;

  // Logs in to the service on 127.0.0.1:`port`, or on `address`:`port`; false with `error`
  // saying why. Each login keeps its connection; the last one is the one Line uses.
  bool Login(uint16_t port, const std::string& password, std::string* error);
  bool Login(const std::string& address, uint16_t port, const std::string& password, std::string* error);
  // The reply's text to `line` (sent with its CR LF) on the last login's connection, or on the
  // connection to `address`:`port`; a text naming the failure when the line cannot be sent or
  // no reply comes.
  std::string Line(const std::string& line);
  std::string LineTo(const std::string& address, uint16_t port, const std::string& line);

 private:
  std::string LineOn(const HostID& host, const std::string& line);

  HostID host_;
  bool started_ = false;
};

}  // namespace test_support
