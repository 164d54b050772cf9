#pragma once

#include <functional>

class HostID;

namespace LumivaneFacade {

// Where the facade's calls that wait for a server are waited for: its exchanges, connections,
// logins and log-offs, and the removal of a connection (which waits for the connection table
// that another thread's exchange holds). A program whose window thread must stay served while
// a server is slow or stopped installs one: the console runs such a call of its window thread
// on a worker behind its wait dialog. Without one, every call runs on its caller's thread.
class IExchangeWait {
 public:
  virtual ~IExchangeWait() = default;
  // Runs `call` once and returns its result once it has ended; `server` is the server waited
  // for. An exception `call` throws reaches the caller.
  virtual int Wait(const HostID& server, const std::function<int()>& call) = 0;
};

// Installs the wait (null for none) and returns the one installed before; any thread. The
// installed wait must outlive every call that may reach it.
IExchangeWait* SetExchangeWait(IExchangeWait* wait);

// Runs `call` through the installed wait, or on this thread without one. The facade's own
// functions call it; a call made inside another runs directly on that call's thread.
int Waited(const HostID& server, const std::function<int()>& call);

}  // namespace LumivaneFacade
