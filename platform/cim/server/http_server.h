#pragma once

// The listening side of the CIM server: an HTTP and an HTTPS port, an accepting thread for
// each, and one thread per connection that reads requests one after the other (keep-alive)
// and answers them through the service. start and stop belong to the owner's thread.
//
// Connections are bounded (Connection_Limits): a request must arrive whole within its read
// time (Http_Limits), its credentials are checked as soon as its headers are in, and
// connections on which no request has authenticated may fill only part of the slots: when
// they hold their share, the oldest of them is dropped for a newcomer, so slow or silent
// clients never lock out one that authenticates. A client beyond every slot gets 503.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cim/http/http_message.h"
#include "platform/cim/http/listener.h"
#include "platform/cim/http/tls.h"
#include "platform/cim/server/cim_service.h"
#include "platform/cim/server/failed_logins.h"
#include "platform/os/thread.h"

namespace cimserver {

struct Connection_Limits {
  size_t max_connections = 64;
  // Slots that connections without an authenticated request can never take.
  size_t reserved_for_authenticated = 16;
  // How long a kept-alive connection waits for its next request.
  std::chrono::milliseconds idle_time{60000};
  // How long stop lets requests that are being answered finish.
  std::chrono::milliseconds shutdown_grace{10000};
  // The wait before the answer to a source's first wrong credentials, doubled with each further
  // failure in a row, up to the limit (failed_logins.h).
  std::chrono::milliseconds failed_login_delay{250};
  std::chrono::milliseconds failed_login_delay_limit{8000};
};

class Http_Server {
 public:
  Http_Server(const Cim_Service& service, const cimhttp::Http_Limits& limits,
              const Connection_Limits& connection_limits = {});
  ~Http_Server();
  Http_Server(const Http_Server&) = delete;
  Http_Server& operator=(const Http_Server&) = delete;

  // Listens on `address`: HTTP at `http_port` unless it is negative, HTTPS at `https_port`
  // with `tls` unless `tls` is null. False with the reason when a port cannot be opened.
  bool start(const std::string& address, int http_port, int https_port, const cimhttp::Tls_Context* tls,
             std::string* error);
  int http_port() const { return http_.port(); }
  int https_port() const { return https_.port(); }

  // Stops accepting and ends the connections: idle ones at once, ones answering a request
  // when their answer is sent or the shutdown grace has passed. True when every connection
  // thread ended; false when some still run a request after the grace (their connections are
  // cut and left to the process's end, which the caller is to bring about).
  bool stop();

 private:
  struct Connection;
  void accept_loop(cimhttp::Listener* listener, bool secure);
  // Takes `fd` in, making the oldest connection that has not authenticated give way when those
  // hold their share (it is answered 503, which its client may retry); false when every slot is
  // taken. Called with mutex_ held.
  bool make_room();
  void serve(Connection* connection, int fd, bool secure);
  // Answers one request read on `reader`; false when the connection is to end.
  bool serve_request(Connection* connection, cimhttp::Request_Reader& reader, cimhttp::Stream& stream,
                     bool first);
  void reap_ended();
  // Whether the connection was made to give way to a newcomer.
  bool gave_way(Connection* connection);
  // Holds the answer to wrong credentials back as the source's failures so far say; a stop
  // ends the wait, and so does the connection's giving way to a newcomer (false then: it is
  // answered as busy, never with the outcome of its credentials, and its thread ends).
  bool slow_down_after_failure(Connection* connection);

  const Cim_Service& service_;
  cimhttp::Http_Limits limits_;
  Connection_Limits connection_limits_;
  const cimhttp::Tls_Context* tls_ = nullptr;
  cimhttp::Listener http_, https_;
  int wake_[2] = {-1, -1};
  os::Thread http_acceptor_, https_acceptor_;
  Failed_Logins failed_logins_;
  std::mutex mutex_;  // guards the members below and each connection's flags
  std::condition_variable waits_end_;  // notified on a stop and when a connection gives way
  std::vector<std::unique_ptr<Connection>> connections_;  // in the order they were accepted
  bool stopping_ = false;
};

}  // namespace cimserver
