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

  // Logs in to the service on 127.0.0.1:`port`; false with `error` saying why.
  bool Login(uint16_t port, const std::string& password, std::string* error);
  // The reply's text to `line` (sent with its CR LF); a text naming the failure when the line
  // cannot be sent or no reply comes.
  std::string Line(const std::string& line);

 private:
  HostID host_;
  bool started_ = false;
};

}  // namespace test_support
