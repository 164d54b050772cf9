#include "platform/cim/server/http_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/os/waitable.h"

namespace cimserver {
namespace {

// How long an acceptor waits after a failed accept (out of descriptors): retrying at once
// would fail the same way and spin.
constexpr int kAcceptBackOffMs = 200;

cimhttp::Http_Response refusal(int status, const char* reason, const std::string& why) {
  cimhttp::Http_Response response;
  response.status = status;
  response.reason = reason;
  response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  response.body = why.empty() ? std::string() : why + "\n";
  response.close = true;
  return response;
}

// The answer of a connection the server has no room for: it may try again shortly.
cimhttp::Http_Response busy(const char* why) {
  cimhttp::Http_Response response = refusal(503, "Service Unavailable", why);
  response.headers.emplace_back("Retry-After", "1");
  return response;
}

// Tells a connection that gave way to a newcomer that it may try again.
void tell_busy(cimhttp::Stream& stream) {
  const std::string text = busy("the server is busy").wire_text();
  stream.write_all(text.data(), text.size());
}

// Reads and drops what the peer has sent already, without waiting: closing a socket with
// unread input resets the connection, and a reset can destroy the answer before its client
// reads it.
void discard_pending_input(int fd) {
  char scrap[4096];
  for (int reads = 0; reads < 64 && ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT) > 0; ++reads) {
  }
}

// Ends a connection after its last answer: no more output, what has arrived dropped, then
// closed, so the answer reaches the client before the end of the connection does.
void close_after_answer(int fd) {
  ::shutdown(fd, SHUT_WR);
  discard_pending_input(fd);
  ::close(fd);
}

cimhttp::Http_Response read_failure(cimhttp::Read_Status status, const std::string& why) {
  switch (status) {
    case cimhttp::Read_Status::TOO_LARGE:
      return refusal(413, "Payload Too Large", why);
    case cimhttp::Read_Status::UNSUPPORTED_ENCODING:
      return refusal(501, "Not Implemented", why);
    case cimhttp::Read_Status::TIMED_OUT:
      return refusal(408, "Request Timeout", why);
    default:
      return refusal(400, "Bad Request", why);
  }
}

}  // namespace

struct Http_Server::Connection {
  explicit Connection(int socket) : fd(socket) {}

  // Ends both directions of the socket unless it is closed already.
  void cut() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!done) ::shutdown(fd, SHUT_RDWR);
  }
  // Ends the input of the socket unless it is closed already: its reader wakes to answer it.
  void stop_reading() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!done) ::shutdown(fd, SHUT_RD);
  }

  os::Thread thread;
  std::mutex mutex;
  const int fd;       // open until `done`
  bool done = false;  // guarded by mutex; the socket is closed under the mutex
  // Guarded by the server's mutex_.
  bool authenticated = false;  // a request on it passed the credential check
  bool answering = false;      // the service is answering a request of it
  bool dropped = false;        // made to give way to a newcomer; no longer counted
  std::string source;          // the peer's address, set before the thread starts
};

Http_Server::Http_Server(const Cim_Service& service, const cimhttp::Http_Limits& limits,
                         const Connection_Limits& connection_limits)
    : service_(service),
      limits_(limits),
      connection_limits_(connection_limits),
      failed_logins_(connection_limits.failed_login_delay, connection_limits.failed_login_delay_limit) {}

Http_Server::~Http_Server() { stop(); }

bool Http_Server::start(const std::string& address, int http_port, int https_port,
                        const cimhttp::Tls_Context* tls, std::string* error) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    *error = "cannot make the server's wake-up pipe";
    return false;
  }
  tls_ = tls;
  if (http_port >= 0 && !http_.open(address, http_port, error)) return false;
  if (tls && !https_.open(address, https_port, error)) return false;
  if (http_port >= 0) {
    http_acceptor_.Start([this] {
      accept_loop(&http_, false);
      return 0u;
    }, {"cim-http"});
  }
  if (tls) {
    https_acceptor_.Start([this] {
      accept_loop(&https_, true);
      return 0u;
    }, {"cim-https"});
  }
  return true;
}

void Http_Server::accept_loop(cimhttp::Listener* listener, bool secure) {
  while (true) {
    pollfd fds[2] = {{listener->fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = listener->accept_connection();
    if (fd < 0) {
      ::poll(&fds[1], 1, kAcceptBackOffMs);  // ended early by the wake-up pipe only
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Out of memory for a newcomer refuses it alone: the acceptor goes on.
    bool kept = false;
    try {
      reap_ended();
      if (stopping_ || !make_room()) {
        // An HTTPS client gets no answer before its handshake, which the server has no room for.
        if (!secure) {
          const std::string text = busy(stopping_ ? "the server is stopping" : "the server is busy").wire_text();
          ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        close_after_answer(fd);
        continue;
      }
      connections_.push_back(std::make_unique<Connection>(fd));
      kept = true;
      Connection* c = connections_.back().get();
      c->source = cimhttp::peer_address(fd);
      const os::ErrorCode started = c->thread.Start([this, c, fd, secure] {
        serve(c, fd, secure);
        return 0u;
      }, {"cim-connection"});
      if (started != os::kErrorSuccess) {
        std::fprintf(stderr, "lumivane-cim-server: connection from %s refused: cannot start its thread (%u)\n",
                     cimhttp::peer_address(fd).c_str(), static_cast<unsigned>(started));
        ::close(fd);
        connections_.pop_back();
      }
    } catch (const std::bad_alloc&) {
      std::fputs("lumivane-cim-server: a connection was refused: out of memory\n", stderr);
      if (kept) connections_.pop_back();  // its thread never started
      ::close(fd);
    }
  }
}

bool Http_Server::make_room() {
  const size_t slots = connection_limits_.max_connections;
  const size_t share = slots - std::min(connection_limits_.reserved_for_authenticated, slots);
  size_t counted = 0, unauthenticated = 0;
  Connection* oldest = nullptr;
  for (const auto& c : connections_) {
    if (c->dropped) continue;
    ++counted;
    if (c->authenticated) continue;
    ++unauthenticated;
    if (!oldest) oldest = c.get();
  }
  if (counted < slots && unauthenticated < share) return true;
  if (!oldest) return false;
  oldest->dropped = true;
  oldest->stop_reading();
  waits_end_.notify_all();
  return true;
}

void Http_Server::serve(Connection* connection, int fd, bool secure) {
  std::unique_ptr<cimhttp::Stream> stream;
  // Out of memory anywhere in a connection's work ends that connection alone.
  try {
    if (secure) {
      std::string why;
      cimhttp::set_receive_timeout(fd, limits_.request_read_time);  // bounds each handshake read
      stream = tls_->accept(fd, &why);
      if (!stream) std::fprintf(stderr, "lumivane-cim-server: %s\n", why.c_str());
    } else {
      stream = cimhttp::make_tcp_stream(fd);
    }
    if (stream) {
      cimhttp::Request_Reader reader(*stream, limits_);
      for (bool first = true; serve_request(connection, reader, *stream, first); first = false) {
      }
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "lumivane-cim-server: the connection from %s was ended: out of memory\n",
                 connection->source.c_str());
  }
  std::lock_guard<std::mutex> lock(connection->mutex);
  if (!stream) {  // the handshake failed, or there was no memory for the stream: the socket is ours
    ::close(fd);
    connection->done = true;
    return;
  }
  if (!secure) {
    // The last answer reaches the client before the end of the connection does.
    ::shutdown(fd, SHUT_WR);
    discard_pending_input(fd);
  }
  stream.reset();
  connection->done = true;
}

bool Http_Server::gave_way(Connection* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  return connection->dropped;
}

bool Http_Server::slow_down_after_failure(Connection* connection) {
  std::chrono::steady_clock::time_point answer_at;
  failed_logins_.failed(connection->source, &answer_at);
  std::unique_lock<std::mutex> lock(mutex_);
  waits_end_.wait_until(lock, answer_at, [this, connection] { return stopping_ || connection->dropped; });
  return !connection->dropped;
}

bool Http_Server::serve_request(Connection* connection, cimhttp::Request_Reader& reader,
                                cimhttp::Stream& stream, bool first) {
  cimhttp::Http_Request request;
  std::string why;
  // A new connection's first request begins within its read time, a kept-alive one's next
  // request within the idle time.
  cimhttp::Read_Status status =
      reader.next_head(&request, &why, first ? limits_.request_read_time : connection_limits_.idle_time);
  // A connection that gave way to a newcomer is told so, whatever its request had come to.
  if (gave_way(connection)) {
    tell_busy(stream);
    return false;
  }
  if (status == cimhttp::Read_Status::CLOSED) return false;
  cimhttp::Http_Response response;
  if (status == cimhttp::Read_Status::OK) {
    const bool credentials = request.header("Authorization") != nullptr;
    if (std::optional<cimhttp::Http_Response> refused = service_.refuse_head(request)) {
      response = std::move(*refused);
      response.close = true;  // its body is never read
      if (response.status == 401 && credentials && !slow_down_after_failure(connection)) {
        tell_busy(stream);
        return false;
      }
    } else {
      if (credentials) failed_logins_.succeeded(connection->source);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        connection->authenticated = true;
      }
      status = reader.read_body(&request, &why);
      bool stopping = false;
      if (status == cimhttp::Read_Status::OK) {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping = stopping_;
        connection->answering = !stopping;
      }
      if (stopping) {
        response = refusal(503, "Service Unavailable", "the server is stopping");
      } else if (status == cimhttp::Read_Status::OK) {
        // Running out of memory fails this request alone; the server goes on serving.
        try {
          response = service_.respond(request);
          response.close = !request.keep_alive();
        } catch (const std::bad_alloc&) {
          response = refusal(500, "Internal Server Error", "the server ran out of memory for this request");
        }
      }
    }
  }
  if (status != cimhttp::Read_Status::OK) response = read_failure(status, why);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connection->answering = false;
    if (stopping_) response.close = true;
  }
  std::string text = response.wire_text();
  return stream.write_all(text.data(), text.size()) && !response.close;
}

void Http_Server::reap_ended() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (!(*it)->thread.IsRunning()) {
      (*it)->thread.Join(os::kInfinite);
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

bool Http_Server::stop() {
  if (wake_[1] < 0) return true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  waits_end_.notify_all();
  char byte = 1;
  ssize_t ignored = ::write(wake_[1], &byte, 1);
  (void)ignored;
  http_acceptor_.Join(os::kInfinite);
  https_acceptor_.Join(os::kInfinite);
  // The acceptors have ended: from here only this thread changes the list.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : connections_) {
      if (!c->answering) c->cut();
    }
  }
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + connection_limits_.shutdown_grace;
  bool all_ended = true;
  for (auto& c : connections_) {
    const auto left = std::max<long long>(0, duration_cast<milliseconds>(deadline - steady_clock::now()).count());
    if (c->thread.Join(static_cast<uint32_t>(std::min<long long>(left, 0xFFFFFFFEll))) != os::kWaitObject0) {
      all_ended = false;
    }
  }
  if (all_ended) {
    connections_.clear();
  } else {
    // A request still running after the grace: its connection is cut, and it keeps its record
    // (its thread still uses it) until the process ends.
    for (auto& c : connections_) {
      if (c->thread.IsRunning()) {
        c->cut();
        c.release();
      }
    }
    connections_.clear();
  }
  http_.close();
  https_.close();
  ::close(wake_[0]);
  ::close(wake_[1]);
  wake_[0] = wake_[1] = -1;
  return all_ended;
}

}  // namespace cimserver
