#pragma once

class ConsoleFrontController;
class IConnectDialogs;

// What start-up connects: the command line's auto-connect server first (when the options ask
// for it), then every saved connection marked Autoconnect that has a saved password and is not
// connected (ConsoleFrontController::ConnectToHost, attempt 1). UI thread.
void ConnectAtStart(ConsoleFrontController& controller, IConnectDialogs& dialogs);

// The command line's server: the options' auto-connect address and port, its host name by
// reverse lookup. A server the store does not hold is added (AddServerFromOutside). It logs in
// with the connection's saved login (a new connection has the default login of the connection
// options); a server that does not answer shows "Connection failed" / "Lumivane Service not
// found on Host <server>", a refused login (status 104, or a login its command line cannot
// carry) "Cannot connect to Server, User Name or Password is invalid"; any other refusal ends
// it silently. After a login the store keeps that login as the saved one and marks the server
// connected, the connection takes the server's identification text, a catalogue product that
// asks for it shows its splash (not in full screen), an appliance logs in on its service channel
// with the connection options' appliance login, and the controller's after-login sequence runs.
void AutoConnectCommandLineServer(ConsoleFrontController& controller, IConnectDialogs& dialogs);
