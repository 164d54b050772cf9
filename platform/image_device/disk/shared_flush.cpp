#include "platform/image_device/disk/shared_flush.h"

namespace image_device {

os::ErrorCode SharedFlush::Await() {
  std::unique_lock<std::mutex> hold(lock_);
  if (!next_) next_ = std::make_shared<Round>();
  const std::shared_ptr<Round> mine = next_;
  ++mine->waiting;
  if (running_ && waiting_) waiting_();
  // Woken once: when the round ended, or to lead it (the previous one ended, none leads yet).
  while (running_ && !mine->done) mine->ended.wait(hold);
  if (!mine->done) {
    // No flush runs, so this round has not begun: this thread runs it.
    running_ = true;
    Lead(hold);
  }
  return mine->error;
}

void SharedFlush::Join(Done done, void* owner, void* item) {
  std::unique_lock<std::mutex> hold(lock_);
  if (!next_) next_ = std::make_shared<Round>();
  next_->joined.push_back({done, owner, item});
  if (running_) return;  // whoever ends the running flush sees to this round
  running_ = true;
  if (!Hand()) Lead(hold);
}

void SharedFlush::Lead(std::unique_lock<std::mutex>& hold) {
  for (;;) {
    const std::shared_ptr<Round> round = std::move(next_);
    next_.reset();
    hold.unlock();
    const os::ErrorCode error = flush_();
    hold.lock();
    if (error != os::kErrorSuccess) {
      round->error = error;
      if (next_) next_->error = error;
    }
    round->done = true;
    running_ = false;
    round->ended.notify_all();
    bool again = false;
    if (next_ && next_->waiting > 0) {
      next_->ended.notify_one();
    } else if (next_) {
      running_ = true;
      again = !Hand();
    }
    const std::vector<Round::Joined> joined = std::move(round->joined);
    hold.unlock();
    // The last completion may let the file close: nothing here is touched after it unless a
    // round still waits, whose writers keep it open.
    for (const Round::Joined& writer : joined) writer.done(writer.owner, writer.item, round->error);
    if (!again) return;
    hold.lock();
  }
}

bool SharedFlush::Hand() { return runner_ && runner_(&SharedFlush::RunHanded, this, nullptr); }

void SharedFlush::RunHanded(void* flush, void*) {
  auto* self = static_cast<SharedFlush*>(flush);
  std::unique_lock<std::mutex> hold(self->lock_);
  self->Lead(hold);
}

}  // namespace image_device
