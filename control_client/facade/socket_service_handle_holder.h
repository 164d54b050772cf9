#pragma once

#include "foundation/values/host_id/host_id.h"

namespace LumivaneFacade {

// Holds one channel of one server for a scope: when destroyed while holding a channel other
// than 0 of a server whose identity is not empty, it closes that channel (the exit command for
// the service channel, a log-off otherwise) and ignores the answer. Belongs to one thread.
class SocketServiceHandleHolder {
 public:
  SocketServiceHandleHolder() = default;
  virtual ~SocketServiceHandleHolder();
  SocketServiceHandleHolder(const SocketServiceHandleHolder&) = delete;
  SocketServiceHandleHolder& operator=(const SocketServiceHandleHolder&) = delete;

  void Set(const HostID& host, unsigned channel) {
    host_ = host;
    channel_ = channel;
  }
  unsigned GetChannel() const { return channel_; }

 private:
  unsigned channel_ = 0;
  HostID host_;
};

}  // namespace LumivaneFacade
