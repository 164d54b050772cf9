#include "platform/cim/server/http_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>

namespace cimserver {
namespace {

// An idle keep-alive connection ends after this long without a request.
constexpr int kIdleSeconds = 60;

}  // namespace

struct Http_Server::Connection {
  explicit Connection(int socket) : fd(socket) {}
  os::Thread thread;
  std::mutex mutex;
  const int fd;       // open until `done`
  bool done = false;  // guarded by mutex; the socket is closed under the mutex
};

Http_Server::Http_Server(const Cim_Service& service, const cimhttp::Http_Limits& limits)
    : service_(service), limits_(limits) {}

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
    if (fd < 0) continue;
    timeval idle{kIdleSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
    std::lock_guard<std::mutex> lock(mutex_);
    reap_ended();
    if (stopping_ || connections_.size() >= kMaxConnections) {
      cimhttp::Http_Response busy;
      busy.status = 503;
      busy.reason = "Service Unavailable";
      busy.close = true;
      std::string text = busy.wire_text();
      if (!secure) ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
      ::close(fd);
      continue;
    }
    connections_.push_back(std::make_unique<Connection>(fd));
    Connection* c = connections_.back().get();
    c->thread.Start([this, c, fd, secure] {
      serve(c, fd, secure);
      return 0u;
    }, {"cim-connection"});
  }
}

void Http_Server::serve(Connection* connection, int fd, bool secure) {
  std::unique_ptr<cimhttp::Stream> stream;
  if (secure) {
    std::string why;
    stream = tls_->accept(fd, &why);
    if (!stream) {
      std::fprintf(stderr, "lumivane-cim-server: %s\n", why.c_str());
      std::lock_guard<std::mutex> lock(connection->mutex);
      ::close(fd);
      connection->done = true;
      return;
    }
  } else {
    stream = cimhttp::make_tcp_stream(fd);
  }
  cimhttp::Request_Reader reader(*stream, limits_);
  while (true) {
    cimhttp::Http_Request request;
    std::string why;
    cimhttp::Read_Status status = reader.next(&request, &why);
    if (status == cimhttp::Read_Status::CLOSED) break;
    cimhttp::Http_Response response;
    if (status == cimhttp::Read_Status::OK) {
      response = service_.respond(request);
      response.close = !request.keep_alive();
    } else {
      bool too_large = status == cimhttp::Read_Status::TOO_LARGE;
      bool encoding = status == cimhttp::Read_Status::UNSUPPORTED_ENCODING;
      response.status = too_large ? 413 : encoding ? 501 : 400;
      response.reason = too_large ? "Payload Too Large" : encoding ? "Not Implemented" : "Bad Request";
      response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
      response.body = why + "\n";
      response.close = true;
    }
    std::string text = response.wire_text();
    if (!stream->write_all(text.data(), text.size()) || response.close) break;
  }
  std::lock_guard<std::mutex> lock(connection->mutex);
  stream.reset();
  connection->done = true;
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

void Http_Server::stop() {
  if (wake_[1] < 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  char byte = 1;
  ssize_t ignored = ::write(wake_[1], &byte, 1);
  (void)ignored;
  http_acceptor_.Join(os::kInfinite);
  https_acceptor_.Join(os::kInfinite);
  std::vector<std::unique_ptr<Connection>> remaining;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    remaining.swap(connections_);
  }
  for (auto& c : remaining) {
    std::lock_guard<std::mutex> lock(c->mutex);
    if (!c->done) ::shutdown(c->fd, SHUT_RDWR);
  }
  for (auto& c : remaining) c->thread.Join(os::kInfinite);
  http_.close();
  https_.close();
  ::close(wake_[0]);
  ::close(wake_[1]);
  wake_[0] = wake_[1] = -1;
}

}  // namespace cimserver
