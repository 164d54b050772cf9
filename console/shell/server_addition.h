#pragma once

#include "foundation/memory/shared_ptr.h"

class ConsoleFrontController;
class HostID;
class LumivaneProductDescriptor;
namespace ui {
class Window;
}

// A server that reaches the console from outside its dialogs (the command line's auto-connect
// server, a remote command's record): connected once for its identification text, whatever the
// result (IdentifyServerFromOutside); kept as a persistent connection with a basic
// authentication that takes the default login, an empty login name and the product the
// identification names; then put into the selected server group (else the general one) and,
// with `show`, the tree (KeepServerFromOutside). False when the store refused it (it holds the
// server already). UI thread; waits for the server while it connects.
bool AddServerFromOutside(ConsoleFrontController& controller, const HostID& server);
// The product the server's greeting names, or none; any thread (it waits for the server).
SharedPtr<LumivaneProductDescriptor> IdentifyServerFromOutside(const HostID& server);
// UI thread.
bool KeepServerFromOutside(ConsoleFrontController& controller, const HostID& server,
                           const SharedPtr<LumivaneProductDescriptor>& product, bool show);

// The Add Server command: the add-server dialog (storage servers, the advanced pages offered)
// over `parent`; on OK every server it chose goes to the controller (AddChosenServers) with the
// dialog's authentication. Nothing when it was closed otherwise. UI thread.
void AddServersWithDialog(ConsoleFrontController& controller, ui::Window* parent);
