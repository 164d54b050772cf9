#include "platform/image_device/disk/shared_flush.h"

namespace image_device {

os::ErrorCode SharedFlush::Await() {
  std::unique_lock<std::mutex> hold(lock_);
  if (!next_) next_ = std::make_shared<Round>();
  const std::shared_ptr<Round> mine = next_;
  // Woken once: when the round ended, or to lead it (the previous one ended, none leads yet).
  if (running_ && waiting_) waiting_();
  while (running_ && !mine->done) mine->ended.wait(hold);
  if (mine->done) return mine->error;
  // No flush runs, so this round has not begun: this thread runs it.
  running_ = true;
  next_.reset();
  hold.unlock();
  const os::ErrorCode error = flush_();
  hold.lock();
  if (error != os::kErrorSuccess) {
    mine->error = error;
    if (next_) next_->error = error;
  }
  mine->done = true;
  running_ = false;
  mine->ended.notify_all();
  if (next_) next_->ended.notify_one();
  return mine->error;
}

}  // namespace image_device
