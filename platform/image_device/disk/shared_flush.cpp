#include "platform/image_device/disk/shared_flush.h"

#include <algorithm>
#include <utility>

namespace image_device {

SharedFlush::SharedFlush(FlushCall flush, size_t slots, std::function<void()> waiting)
    : flush_(std::move(flush)), slots_(std::max<size_t>(slots, 1)), waiting_(std::move(waiting)) {
  for (size_t slot = slots_; slot > 0; --slot) free_slots_.push_back(slot - 1);
}

os::ErrorCode SharedFlush::Round::ResultFor(Mark mark) const {
  if (error != os::kErrorSuccess) return error;
  return failures > mark.failures ? last_failure : os::kErrorSuccess;
}

SharedFlush::Mark SharedFlush::MarkBeforeCopy() {
  std::lock_guard<std::mutex> hold(lock_);
  return {failures_};
}

os::ErrorCode SharedFlush::Await(Mark mark) {
  uint64_t unused = 0;
  return AwaitRound(mark, &unused);
}

os::ErrorCode SharedFlush::AwaitWhole(WholeFlushReader& reader) {
  uint64_t told = 0;
  const os::ErrorCode error = AwaitRound({reader.failures.load()}, &told);
  // A flush of the party's that ended first may have told it of more.
  uint64_t known = reader.failures.load();
  while (known < told && !reader.failures.compare_exchange_weak(known, told)) {
  }
  return error;
}

os::ErrorCode SharedFlush::AwaitRound(Mark mark, uint64_t* failures_at_end) {
  std::unique_lock<std::mutex> hold(lock_);
  if (!next_) next_ = std::make_shared<Round>();
  const std::shared_ptr<Round> mine = next_;
  ++mine->waiting;
  // Woken when the round ended, or to lead it (a slot freed while it had not begun and no one
  // was to begin it).
  const auto may_lead = [&] { return mine == next_ && !next_claimed_ && running_ < slots_; };
  if (!may_lead() && waiting_) waiting_();
  while (!mine->done && !may_lead()) mine->ended.wait(hold);
  if (!mine->done) {
    ++running_;
    Lead(hold);  // this round first: it is next_
  }
  *failures_at_end = mine->failures;
  return mine->ResultFor(mark);
}

void SharedFlush::Join(Mark mark, Done done, void* owner, void* item) {
  std::unique_lock<std::mutex> hold(lock_);
  if (!next_) next_ = std::make_shared<Round>();
  next_->joined.push_back({mark, done, owner, item});
  // Whoever ends a running flush sees to this round, or the one who claimed it will.
  if (running_ >= slots_ || next_claimed_) return;
  ++running_;
  next_claimed_ = true;
  if (!Hand()) Lead(hold);
}

os::ErrorCode SharedFlush::EndDurableWrite(Mark mark, os::ErrorCode written) {
  std::lock_guard<std::mutex> hold(lock_);
  if (written != os::kErrorSuccess) {
    ++failures_;
    last_failure_ = written;
    return written;
  }
  return failures_ > mark.failures ? last_failure_ : os::kErrorSuccess;
}

void SharedFlush::Lead(std::unique_lock<std::mutex>& hold) {
  for (;;) {
    const size_t slot = free_slots_.back();
    free_slots_.pop_back();
    const std::shared_ptr<Round> round = std::move(next_);
    next_.reset();
    next_claimed_ = false;
    hold.unlock();
    const os::ErrorCode error = flush_(slot);
    hold.lock();
    if (error != os::kErrorSuccess) {
      ++failures_;
      last_failure_ = error;
    }
    round->error = error;
    round->failures = failures_;
    round->last_failure = last_failure_;
    round->done = true;
    free_slots_.push_back(slot);
    --running_;
    round->ended.notify_all();
    bool again = false;
    if (next_ && next_->waiting > 0) {
      next_->ended.notify_one();
    } else if (next_ && !next_claimed_) {
      ++running_;
      next_claimed_ = true;
      again = !Hand();
    }
    const std::vector<Round::Joined> joined = std::move(round->joined);
    hold.unlock();
    // The last completion may let the file close: nothing here is touched after it unless a
    // round still waits, whose writers keep it open.
    for (const Round::Joined& writer : joined) {
      writer.done(writer.owner, writer.item, round->ResultFor(writer.mark));
    }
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
