#pragma once

// What the resource's server operations share: the connection of one operation and the
// automation library's parameter bags.

#include <string>
#include <utility>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/resource.h"
#include "platform/com/ptr.h"

namespace cimple {

// One operation's own connection: connects when made, disconnects when it ends, also after a
// failed connection (which balances the COM initialisation). Lives on one thread.
class ServerSession {
 public:
  explicit ServerSession(Resource& resource) : m_resource(resource), m_connected(resource.ConnectToServer()) {}
  ~ServerSession() { m_resource.DisconnectFromServer(); }
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  bool connected() const { return m_connected; }

 private:
  Resource& m_resource;
  bool m_connected;
};

using BagPairs = std::vector<std::pair<const char*, std::string>>;

// A new parameter bag of the automation library holding `pairs` in order; throws com::CallError.
com::Ptr<IParameters> NewBag(const BagPairs& pairs);

}  // namespace cimple
