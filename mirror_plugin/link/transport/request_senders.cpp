#include "mirror_plugin/link/transport/request_senders.h"

#include <system_error>
#include <utility>

namespace duplane {

RequestSenders::RequestSenders(SendCall send, size_t most_senders)
    : send_(std::move(send)), most_senders_(most_senders) {}

RequestSenders::~RequestSenders() { Stop(); }

uint32_t RequestSenders::Submit(ScsiPassThroughRequest* request, ScsiCompletionCallback completion,
                                void* context) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!stopping_) {
      queue_.push_back({request, completion, context});
      if (idle_ >= queue_.size() || running_ >= most_senders_) {
        work_.notify_one();
        return 0;
      }
      try {
        std::thread([this] { Run(); }).detach();
        ++running_;
        return 0;
      } catch (const std::system_error&) {
        // No thread: a busy sender takes it in turn, or, with none, it is sent here.
        if (running_ > 0) {
          work_.notify_one();
          return 0;
        }
        queue_.pop_back();
      }
    }
  }
  completion(context, send_(request));
  return 0;
}

void RequestSenders::Stop() {
  std::unique_lock<std::mutex> hold(lock_);
  stopping_ = true;
  work_.notify_all();
  ended_.wait(hold, [this] { return running_ == 0; });
}

void RequestSenders::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    ++idle_;
    const bool woken = work_.wait_for(hold, kIdleEnd, [this] { return !queue_.empty() || stopping_; });
    --idle_;
    // Stopping with nothing left, or idle for a while: the sender ends (one starts again when
    // the link gets busy).
    if (queue_.empty() && (stopping_ || !woken)) break;
    if (queue_.empty()) continue;
    const Queued next = queue_.front();
    queue_.pop_front();
    hold.unlock();
    next.completion(next.context, send_(next.request));
    hold.lock();
  }
  // The last touch of the object, under its lock: Stop returns only after it.
  --running_;
  ended_.notify_all();
}

}  // namespace duplane
