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
      if (idle_ >= queue_.size() || senders_.size() >= most_senders_) {
        work_.notify_one();
        return 0;
      }
      try {
        senders_.emplace_back([this] { Run(); });
        return 0;
      } catch (const std::system_error&) {
        // No thread: a busy sender takes it in turn, or, with none, it is sent here.
        if (!senders_.empty()) {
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
  std::vector<std::thread> senders;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    senders.swap(senders_);
  }
  work_.notify_all();
  for (std::thread& sender : senders) sender.join();
}

void RequestSenders::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    ++idle_;
    work_.wait(hold, [this] { return !queue_.empty() || stopping_; });
    --idle_;
    if (queue_.empty()) return;  // stopping, and nothing left to send
    const Queued next = queue_.front();
    queue_.pop_front();
    hold.unlock();
    next.completion(next.context, send_(next.request));
    hold.lock();
  }
}

}  // namespace duplane
