#pragma once

// Delivers indications to one CIM-XML listener as ExportIndication requests, over HTTP or HTTPS:
// a queue of its own and a thread of its own, so that a listener that hangs or refuses holds up
// no other listener and no provider. The queue is bounded: a full queue drops its oldest
// request (logged). A request that fails (no connection, no answer within the time-out, an
// answer that is not 2xx) is tried again after the retry pause, up to the retry count, then
// dropped with a log line naming the destination and the last reason. Pauses run on
// os::CurrentClock. Every member is safe from any thread; Stop, which the destructor calls,
// ends the thread and cuts a request under way.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/cim/server/listener_url.h"
#include "platform/os/sync.h"

namespace cimhttp {
class Stream;
}

namespace cimserver {

struct Delivery_Settings {
  size_t queue_length = 256;
  int retry_attempts = 3;
  uint32_t retry_interval_ms = 1000;
  uint32_t timeout_ms = 10000;  // to connect, and then for each read and write
  std::string trust_file;       // https: the PEM bundle that vouches for listeners
};

// Where the server's log lines go (its standard error in the program).
using Delivery_Log = std::function<void(const std::string& line)>;

class Listener_Delivery {
 public:
  // `name` names the destination in log lines.
  Listener_Delivery(std::string name, Listener_Url url, Delivery_Settings settings, Delivery_Log log);
  ~Listener_Delivery();
  Listener_Delivery(const Listener_Delivery&) = delete;
  Listener_Delivery& operator=(const Listener_Delivery&) = delete;

  // Queues the CIM-XML body of one ExportIndication for the subscription `subscription`.
  void Post(uint64_t subscription, std::shared_ptr<const std::string> body);
  // Drops the subscription's queued requests; one under way is not tried again.
  void Forget(uint64_t subscription);
  void Stop();

  // What happened so far (for tests and log lines): requests a listener took, and dropped ones.
  uint64_t delivered() const;
  uint64_t dropped() const;

 private:
  struct Item {
    uint64_t subscription;
    std::shared_ptr<const std::string> body;
  };

  void Run();
  // One attempt: true when the listener answered 2xx; else false with the reason.
  bool Send(const std::string& body, std::string* why);
  bool Current(uint64_t subscription) const;

  const std::string name_;
  const Listener_Url url_;
  const Delivery_Settings settings_;
  const Delivery_Log log_;
  mutable std::mutex lock_;
  std::deque<Item> queue_;
  bool stopping_ = false;
  uint64_t in_flight_ = 0;  // the subscription of the request under way (0: none)
  bool in_flight_forgotten_ = false;
  cimhttp::Stream* sending_ = nullptr;  // the connection of the attempt under way
  uint64_t delivered_ = 0;
  uint64_t dropped_ = 0;
  os::Event wake_{os::EventReset::kAuto, false};
  std::thread thread_;
};

// The HTTP request head of an ExportIndication of `body_size` bytes to `url`.
std::string export_request_head(const Listener_Url& url, size_t body_size);

}  // namespace cimserver
