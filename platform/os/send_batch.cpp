#include "platform/os/send_batch.h"

#include <algorithm>
#include <vector>

namespace os {
namespace {

struct TakenSender {
  std::shared_ptr<BatchedSender::Link> link;
  std::weak_ptr<void> owner;
  bool shared;  // else the link alone says whether the sender is still there
};

// Work that waits for the batch's sends (SendBatch::AfterSends).
struct AfterSend {
  void (*work)(void*);
  void* context;
};

// The calling thread's batch: whether one is open, what it holds, the senders it took, in the
// order they first held something back, and the work that waits for their sends.
struct ThreadBatch {
  bool open = false;
  SendKind holds = SendKind::kAnswer;
  int request_scopes = 0;  // HeldRequests open on the thread
  std::vector<TakenSender> senders;
  std::vector<AfterSend> after_sends;  // in the order taken
  size_t next_after_send = 0;          // the first not begun yet
};

thread_local ThreadBatch this_thread_batch;

void SendHeldSenders() {
  // A SendHeld may send again on this thread: the list is taken first, and anything held
  // meanwhile is in the next round.
  while (!this_thread_batch.senders.empty()) {
    std::vector<TakenSender> taken;
    taken.swap(this_thread_batch.senders);
    const bool was_open = this_thread_batch.open;
    const SendKind held = this_thread_batch.holds;
    this_thread_batch.open = false;  // what SendHeld sends goes at once (or in a batch of its own)
    for (const TakenSender& one : taken) {
      // A shared sender stays alive while it sends, and may end here once it has, after the
      // link's lock is left.
      const std::shared_ptr<void> alive = one.owner.lock();
      if (one.shared && !alive) continue;
      std::lock_guard<std::recursive_mutex> hold(one.link->lock);
      if (one.link->sender != nullptr) one.link->sender->SendHeld();
    }
    this_thread_batch.open = was_open;
    this_thread_batch.holds = held;
  }
}

void SendEveryHeld() {
  ThreadBatch& batch = this_thread_batch;
  while (!batch.senders.empty() || !batch.after_sends.empty()) {
    SendHeldSenders();
    // The work runs with the batch as it was, so what it sends is held for the next round. A
    // SendHeldNow inside one runs the rest, in order, before it returns.
    while (batch.next_after_send < batch.after_sends.size()) {
      const AfterSend one = batch.after_sends[batch.next_after_send++];
      one.work(one.context);
    }
    batch.after_sends.clear();
    batch.next_after_send = 0;
  }
}

}  // namespace

BatchedSender::BatchedSender(HeldSends* sender, SendKind kind)
    : link_(std::make_shared<Link>()), kind_(kind) {
  link_->sender = sender;
}

void BatchedSender::Detach() {
  std::lock_guard<std::recursive_mutex> hold(link_->lock);
  link_->sender = nullptr;
}

bool BatchedSender::HoldBack(std::weak_ptr<void> owner) {
  ThreadBatch& batch = this_thread_batch;
  if (!batch.open) return false;
  if (kind_ == SendKind::kRequest && (batch.holds != SendKind::kRequest || batch.request_scopes == 0)) {
    return false;
  }
  const bool taken = std::any_of(batch.senders.begin(), batch.senders.end(),
                                 [this](const TakenSender& one) { return one.link == link_; });
  if (!taken) {
    const bool shared = !owner.expired();
    batch.senders.push_back({link_, std::move(owner), shared});
  }
  return true;
}

HeldRequests::HeldRequests() { ++this_thread_batch.request_scopes; }

HeldRequests::~HeldRequests() { --this_thread_batch.request_scopes; }

SendBatch::SendBatch(SendKind holds) : outermost_(!this_thread_batch.open) {
  if (!outermost_) return;
  this_thread_batch.open = true;
  this_thread_batch.holds = holds;
}

SendBatch::~SendBatch() {
  if (!outermost_) return;
  SendEveryHeld();
  this_thread_batch.open = false;
}

void SendBatch::SendHeldNow() { SendEveryHeld(); }

bool SendBatch::AfterSends(void (*work)(void*), void* context) {
  ThreadBatch& batch = this_thread_batch;
  if (!batch.open || batch.holds != SendKind::kRequest) return false;
  batch.after_sends.push_back({work, context});
  return true;
}

}  // namespace os
