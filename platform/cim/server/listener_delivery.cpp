#include "platform/cim/server/listener_delivery.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cim/http/stream.h"
#include "platform/cim/http/tls.h"
#include "platform/os/clock.h"
#include "platform/os/waitable.h"

namespace cimserver {
namespace {

// The most of an answer read: its status line and headers are all that counts.
constexpr size_t kAnswerLimit = 64 * 1024;

// A socket connected to `url` within `timeout_ms`, its reads and writes bounded by it; -1 with
// the reason.
int Connect(const Listener_Url& url, uint32_t timeout_ms, std::string* why) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *why = std::string("cannot make a socket: ") + std::strerror(errno);
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(url.port);
  address.sin_addr.s_addr = url.address;
  int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (result != 0 && errno == EINPROGRESS) {
    pollfd waiting{fd, POLLOUT, 0};
    result = ::poll(&waiting, 1, static_cast<int>(timeout_ms));
    int failure = 0;
    socklen_t length = sizeof failure;
    if (result == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 && failure == 0) {
      result = 0;
    } else {
      errno = result == 0 ? ETIMEDOUT : failure;
      result = -1;
    }
  }
  if (result != 0) {
    *why = "cannot connect to " + url.host + ":" + std::to_string(url.port) + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  cimhttp::set_receive_timeout(fd, std::chrono::milliseconds(timeout_ms));
  timeval bound{static_cast<time_t>(timeout_ms / 1000), static_cast<suseconds_t>(timeout_ms % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  return fd;
}

// The status of an answer's status line "HTTP/1.x NNN ...", or 0.
int StatusOf(const std::string& answer) {
  if (answer.compare(0, 7, "HTTP/1.") != 0 || answer.size() < 12 || answer[8] != ' ') return 0;
  int status = 0;
  for (size_t i = 9; i < 12; ++i) {
    if (answer[i] < '0' || answer[i] > '9') return 0;
    status = status * 10 + (answer[i] - '0');
  }
  return status;
}

}  // namespace

std::string export_request_head(const Listener_Url& url, size_t body_size) {
  std::string head = "POST " + url.path + " HTTP/1.1\r\n";
  head += "Host: " + url.host + ":" + std::to_string(url.port) + "\r\n";
  head += "Content-Type: application/xml; charset=\"utf-8\"\r\n";
  head += "Content-Length: " + std::to_string(body_size) + "\r\n";
  head += "CIMProtocolVersion: 1.0\r\n";
  head += "CIMExport: MethodRequest\r\n";
  head += "CIMExportMethod: ExportIndication\r\n";
  head += "Connection: close\r\n\r\n";
  return head;
}

Listener_Delivery::Listener_Delivery(std::string name, Listener_Url url, Delivery_Settings settings, Delivery_Log log)
    : name_(std::move(name)), url_(std::move(url)), settings_(std::move(settings)), log_(std::move(log)) {
  thread_ = std::thread([this] { Run(); });
}

Listener_Delivery::~Listener_Delivery() { Stop(); }

void Listener_Delivery::Post(uint64_t subscription, std::shared_ptr<const std::string> body) {
  bool dropped_oldest = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return;
    if (queue_.size() >= settings_.queue_length) {
      queue_.pop_front();
      ++dropped_;
      dropped_oldest = true;
    }
    queue_.push_back({subscription, std::move(body)});
  }
  if (dropped_oldest) {
    log_("the indication queue of listener " + name_ + " is full (" + std::to_string(settings_.queue_length) +
         "): its oldest indication was dropped");
  }
  wake_.Set();
}

void Listener_Delivery::Forget(uint64_t subscription) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    std::erase_if(queue_, [&](const Item& item) { return item.subscription == subscription; });
    if (in_flight_ == subscription) in_flight_forgotten_ = true;
  }
  wake_.Set();
}

void Listener_Delivery::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    queue_.clear();
    if (sending_ != nullptr) sending_->interrupt();
  }
  wake_.Set();
  if (thread_.joinable()) thread_.join();
}

uint64_t Listener_Delivery::delivered() const {
  std::lock_guard<std::mutex> hold(lock_);
  return delivered_;
}

uint64_t Listener_Delivery::dropped() const {
  std::lock_guard<std::mutex> hold(lock_);
  return dropped_;
}

bool Listener_Delivery::Current(uint64_t subscription) const {
  std::lock_guard<std::mutex> hold(lock_);
  return !stopping_ && !(in_flight_ == subscription && in_flight_forgotten_);
}

void Listener_Delivery::Run() {
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (stopping_) return;
      if (queue_.empty()) {
        hold.unlock();
        os::WaitForOne(wake_, os::kInfinite);
        continue;
      }
      item = std::move(queue_.front());
      queue_.pop_front();
      in_flight_ = item.subscription;
      in_flight_forgotten_ = false;
    }
    std::string why;
    bool sent = false;
    for (int attempt = 0; !sent && Current(item.subscription); ++attempt) {
      if (attempt > 0) {
        if (attempt > settings_.retry_attempts) {
          std::lock_guard<std::mutex> hold(lock_);
          ++dropped_;
          break;
        }
        // A Post or Forget meanwhile wakes the pause early: look again whether this one still counts.
        const uint64_t until = os::MonotonicMilliseconds() + settings_.retry_interval_ms;
        while (Current(item.subscription) && os::MonotonicMilliseconds() < until) {
          os::WaitForOne(wake_, static_cast<uint32_t>(until - os::MonotonicMilliseconds()));
        }
        if (!Current(item.subscription)) break;
      }
      sent = Send(*item.body, &why);
    }
    bool gave_up = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (sent) ++delivered_;
      gave_up = !sent && !stopping_ && !in_flight_forgotten_;
      in_flight_ = 0;
    }
    if (gave_up) {
      log_("an indication to listener " + name_ + " was dropped after " + std::to_string(settings_.retry_attempts + 1) +
           " attempts: " + why);
    }
  }
}

bool Listener_Delivery::Send(const std::string& body, std::string* why) {
  const int fd = Connect(url_, settings_.timeout_ms, why);
  if (fd < 0) return false;
  std::unique_ptr<cimhttp::Stream> stream;
  if (url_.https) {
    stream = cimhttp::tls_connect(fd, url_.host, settings_.trust_file, why);
    if (!stream) {
      ::close(fd);
      return false;
    }
  } else {
    stream = cimhttp::make_tcp_stream(fd);
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return false;
    sending_ = stream.get();
  }
  std::string request = export_request_head(url_, body.size());
  request += body;
  std::string answer;
  bool ok = stream->write_all(request.data(), request.size());
  if (!ok) *why = "the listener did not take the request";
  char chunk[4096];
  while (ok && answer.find("\r\n") == std::string::npos && answer.size() < kAnswerLimit) {
    const size_t got = stream->read_some(chunk, sizeof chunk);
    if (got == 0) break;
    answer.append(chunk, got);
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    sending_ = nullptr;
  }
  if (!ok) return false;
  const int status = StatusOf(answer);
  if (status >= 200 && status < 300) return true;
  *why = answer.empty() ? "the listener closed the connection or answered nothing within " +
                              std::to_string(settings_.timeout_ms) + " ms"
                        : "the listener answered '" + answer.substr(0, std::min(answer.find("\r\n"), size_t{80})) + "'";
  return false;
}

}  // namespace cimserver
