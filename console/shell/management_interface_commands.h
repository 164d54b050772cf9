#pragma once

#include "foundation/memory/shared_ptr.h"

class Connection;
class ConsoleFrontController;

// The Host menu's "Management Interface Settings": how the console reaches a server (its
// location and the console's login: client side, changed only while the console is not
// connected to it) and how the server's management interface is set up (the address and port it
// binds and the authentication it asks for: server side, changed only while connected, since
// they are sent to the server). Each opens its dialog for `connection`'s server; a connection
// in the wrong state gets the command's error message and no dialog, and a cancelled dialog
// changes nothing. UI thread.

// Location: on OK the connection takes the dialog's HostID and the server's tree items, update
// record and target groups follow it (ConsoleFrontController::RenameHost).
void EditClientLocation(ConsoleFrontController& controller, const SharedPtr<Connection>& connection);
// The console's login: on OK the connection's authentication record takes the dialog's kind,
// flags, names and secrets, and the local name and secret become its saved login.
void EditClientAuthentication(const SharedPtr<Connection>& connection);
// The server's binding: on OK the address and the port that differ from the connection's
// management-interface record are sent (an unchanged one as an empty text, which the controller
// does not send) and the binding is read back.
void EditServerBinding(ConsoleFrontController& controller, const SharedPtr<Connection>& connection);
// The server's control authentication: on OK the dialog's kind, names and secrets are sent and
// the server's settings are read back.
void EditServerAuthentication(ConsoleFrontController& controller, const SharedPtr<Connection>& connection);
