#pragma once

// The listening side of the CIM server: an HTTP and an HTTPS port, an accepting thread for
// each, and one thread per connection that reads requests one after the other (keep-alive)
// and answers them through the service. At most kMaxConnections run at once; a client beyond
// that gets 503. start and stop belong to the owner's thread.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cim/http/http_message.h"
#include "platform/cim/http/listener.h"
#include "platform/cim/http/tls.h"
#include "platform/cim/server/cim_service.h"
#include "platform/os/thread.h"

namespace cimserver {

class Http_Server {
 public:
  static constexpr size_t kMaxConnections = 64;

  Http_Server(const Cim_Service& service, const cimhttp::Http_Limits& limits);
  ~Http_Server();
  Http_Server(const Http_Server&) = delete;
  Http_Server& operator=(const Http_Server&) = delete;

  // Listens on `address`: HTTP at `http_port` unless it is negative, HTTPS at `https_port`
  // with `tls` unless `tls` is null. False with the reason when a port cannot be opened.
  bool start(const std::string& address, int http_port, int https_port, const cimhttp::Tls_Context* tls,
             std::string* error);
  int http_port() const { return http_.port(); }
  int https_port() const { return https_.port(); }

  // Stops accepting, ends every connection and waits for all threads.
  void stop();

 private:
  struct Connection;
  void accept_loop(cimhttp::Listener* listener, bool secure);
  void serve(Connection* connection, int fd, bool secure);
  void reap_ended();

  const Cim_Service& service_;
  cimhttp::Http_Limits limits_;
  const cimhttp::Tls_Context* tls_ = nullptr;
  cimhttp::Listener http_, https_;
  int wake_[2] = {-1, -1};
  os::Thread http_acceptor_, https_acceptor_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> connections_;
  bool stopping_ = false;
};

}  // namespace cimserver
