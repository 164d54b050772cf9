#pragma once

#include <map>
#include <string>

#include "console/wizards/coded/add_server/add_server_page.h"
#include "foundation/memory/shared_ptr.h"

class Connection;

// Page 1: the server, one of the saved connections that no cluster holds (by the address it
// shows) or a new saved connection of a typed IPv4 address and control port. Next connects it
// with the console's default login; a server that refuses that login goes on to the
// authentication page, one that is connected joins a cluster with nodes when it reaches the
// cluster's networks, or goes on to the networks page of an empty cluster. UI thread.
class WizardPageHostAddress : public AddServerPage {
 public:
  WizardPageHostAddress();
  bool OnSetActive() override;
  int OnWizardNext() override;

 protected:
  bool OnInitDialog() override;

 private:
  // A new saved connection of the typed server, connected; empty (and nothing kept) when it
  // does not connect.
  SharedPtr<Connection> AddNewServer(const std::string& address, const std::string& port);
  // The listed server's connection is not connected: true once it is.
  bool ConnectListed(const SharedPtr<Connection>& connection, bool& needsLogin);

  std::map<std::string, SharedPtr<Connection>> listed_;
};
