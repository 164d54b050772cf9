#include "mirror_plugin/link/transport/request_senders.h"

#include <pthread.h>

#include <system_error>
#include <utility>

namespace duplane {

RequestSenders::RequestSenders(SendCall send, size_t most_senders)
    : send_(std::move(send)), most_senders_(most_senders) {}

RequestSenders::~RequestSenders() { Stop(); }

uint32_t RequestSenders::Submit(ScsiPassThroughRequest* request, ScsiCompletionCallback completion,
                                void* context) {
  if (!Queue({request, completion, context, 0})) completion(context, send_(request));
  return 0;
}

void RequestSenders::Complete(ScsiCompletionCallback completion, void* context, uint32_t status) {
  if (!Queue({nullptr, completion, context, status})) completion(context, status);
}

bool RequestSenders::Queue(const Queued& work) {
  std::lock_guard<std::mutex> hold(lock_);
  if (stopping_) return false;
  queue_.push_back(work);
  if (idle_ >= queue_.size() || running_ >= most_senders_) {
    work_.notify_one();
    return true;
  }
  try {
    std::thread([this] { Run(); }).detach();
    ++running_;
    return true;
  } catch (const std::system_error&) {
    // No thread: a busy sender takes it in turn, or, with none, the caller runs it.
    if (running_ > 0) {
      work_.notify_one();
      return true;
    }
    queue_.pop_back();
    return false;
  }
}

void RequestSenders::Stop() {
  std::unique_lock<std::mutex> hold(lock_);
  stopping_ = true;
  work_.notify_all();
  ended_.wait(hold, [this] { return running_ == 0; });
}

void RequestSenders::Run() {
  // Else it would carry the name of the thread that started it (a session's, whose answers it
  // must never wait for).
  pthread_setname_np(pthread_self(), "link sender");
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
    next.completion(next.context, next.request != nullptr ? send_(next.request) : next.status);
    hold.lock();
  }
  // The last touch of the object, under its lock: Stop returns only after it.
  --running_;
  ended_.notify_all();
}

}  // namespace duplane
