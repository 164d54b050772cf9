#pragma once

#include <string>

#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

class LVCommandBuilder;

// The "response" element of a list command's reply, as the wizard lists that ask a server for
// their rows read it. The command goes out on the server's main connection with the client's
// own time-out; a command that cannot be sent or answered is handed to the controller's
// lost-connection handling (which shows its message and marks the server). A reply that is not
// OK, does not parse or has no "response" gives an invalid element and no message: the list
// stays empty. User-interface thread.
class ServerListReply {
 public:
  // Sends `command` to `server` and keeps the reply's document.
  ServerListReply(const HostID& server, const LVCommandBuilder& command);
  const xml::XmlElement& Response() const { return response_; }
  bool IsValid() const { return response_.IsValid(); }

 private:
  xml::XmlDocument document_;
  xml::XmlElement response_;
};
