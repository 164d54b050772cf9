// The asynchronous requests of a transport whose own calls are synchronous: a queue in the order
// of submission and up to a fixed number of sender threads, each sending one request at a time
// through the transport's synchronous call and then calling its completion (or calling the
// completion of a request the transport sent without waiting, away from the thread that
// reported it). So many requests
// are in flight at once as the link's round trip needs, none of them holding the thread that
// submitted it (a client write's partner write no longer keeps a thread of the service for a
// round trip). A sender starts when a request finds every started one busy, and ends after a
// while without work, so that an idle link holds no threads.
//
// Submit may be called from any thread, also from a completion. Stop, and the destructor, end
// the senders once what is queued has been sent, and return when every sender has ended; the
// owner stops them before the transport goes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <chrono>
#include <mutex>
#include <thread>

#include "mirror_plugin/link/transport/iscsi_transport.h"

namespace duplane {

class RequestSenders {
 public:
  using SendCall = std::function<uint32_t(ScsiPassThroughRequest*)>;

  RequestSenders(SendCall send, size_t most_senders);
  ~RequestSenders();  // stops
  RequestSenders(const RequestSenders&) = delete;
  RequestSenders& operator=(const RequestSenders&) = delete;

  // Queues the request: 0, and `completion` runs once it has been sent (on a sender, or here
  // when no sender can be started). Requests queued after Stop are sent here.
  uint32_t Submit(ScsiPassThroughRequest* request, ScsiCompletionCallback completion, void* context);
  // Hands the completion of a request sent some other way to a sender: `completion(context,
  // status)` runs there (or here when no sender can be started, or after Stop).
  void Complete(ScsiCompletionCallback completion, void* context, uint32_t status);
  void Stop();

 private:
  struct Queued {
    ScsiPassThroughRequest* request;  // none: only the completion runs, with `status`
    ScsiCompletionCallback completion;
    void* context;
    uint32_t status;
  };
  // Queues `work` for a sender: false when none runs or can be started (nothing queued).
  bool Queue(const Queued& work);
  void Run();

  static constexpr std::chrono::seconds kIdleEnd{2};
  const SendCall send_;
  const size_t most_senders_;
  std::mutex lock_;
  std::condition_variable work_;
  std::condition_variable ended_;
  std::deque<Queued> queue_;  // guarded by lock_
  size_t running_ = 0;        // senders started and not ended, guarded by lock_
  size_t idle_ = 0;           // senders waiting for work, guarded by lock_
  bool stopping_ = false;     // guarded by lock_
};

}  // namespace duplane
