// Sends a thread holds back while it still has work at hand that will send more, so that what
// several commands send to one peer leaves in one write. A connection's reader that has read
// ten commands at once would otherwise write each command's request to a partner, and each
// answer, on its own: a system call, a TCP segment and a wake-up of the peer apiece.
//
// A thread opens a batch (SendBatch); a sender asked to send on that thread may hold its bytes
// back (BatchedSender::HoldBack) and the batch then has it send everything held, once, when it
// closes or when its thread calls SendBatch::SendHeldNow (before it waits for anything that may
// need what it holds). A sender writes everything held whenever another thread sends through
// it, so what one thread holds never waits for that thread alone.
//
// Two kinds of batch: one that holds requests too (a reader's, whose thread waits only briefly
// between two sends), and one that holds answers only (a completion thread's: a completion that
// waits must never wait for a request this very thread holds back). Even in the first, only
// the requests sent inside a HeldRequests scope are held: code that sends requests and goes on
// without waiting for their answers says so (the mirror's partner writes of a client's write);
// a request sent elsewhere on the thread may be one whose answer the thread waits for next.
//
// A batch that holds requests may also hold back work of its thread until its sends have gone
// (AfterSends): a reader's own part of the commands whose requests it holds, so that the peer
// does its part meanwhile instead of after it.
#pragma once

#include <memory>
#include <mutex>

namespace os {

// What a sender does with the bytes it held back.
class HeldSends {
 public:
  // Writes what is held (what the socket does not take goes the sender's usual slow way).
  virtual void SendHeld() = 0;

 protected:
  ~HeldSends() = default;
};

enum class SendKind {
  kRequest,  // commands to a peer, whose answers a waiting thread may need
  kAnswer,   // answers, which nothing on this side waits for
};

// A sender's link to the batches that hold its bytes: a member of the sender, let go of
// (Detach) before the sender tears down anything SendHeld touches.
class BatchedSender {
 public:
  BatchedSender(HeldSends* sender, SendKind kind);
  ~BatchedSender() { Detach(); }
  BatchedSender(const BatchedSender&) = delete;
  BatchedSender& operator=(const BatchedSender&) = delete;

  // Whether the calling thread's open batch holds this sender's sends back: true once it has
  // taken the sender (it then calls SendHeld once, later); false without a batch that takes
  // this kind, when the sender must send now. Never waits; may be called under the sender's
  // own locks.
  // `owner`, when the sender is shared, keeps it alive while the batch has it send (a sender
  // gone by then held nothing the batch must send: its end took everything it had).
  bool HoldBack(std::weak_ptr<void> owner = {});
  // Waits for a SendHeld that a batch runs now; a batch that closes later skips this sender.
  // Not to be called under a lock that SendHeld takes.
  void Detach();

  struct Link {
    // Held while SendHeld runs, and to let go of the sender; recursive, since what SendHeld
    // tells may end the very sender.
    std::recursive_mutex lock;
    HeldSends* sender;
  };

 private:
  const std::shared_ptr<Link> link_;
  const SendKind kind_;
};

// Requests sent on the calling thread while this lives may be held by its batch (one that
// holds requests). Scopes nest.
class HeldRequests {
 public:
  HeldRequests();
  ~HeldRequests();
  HeldRequests(const HeldRequests&) = delete;
  HeldRequests& operator=(const HeldRequests&) = delete;
};

// A batch on the calling thread, open for the object's life. A batch opened inside another
// joins it (the outer one sends at its close), so a nested scope never sends early; the holds
// of the outer kind apply.
class SendBatch {
 public:
  explicit SendBatch(SendKind holds);  // kRequest: requests and answers; kAnswer: answers only
  // Sends everything held (when this is the outermost batch).
  ~SendBatch();
  SendBatch(const SendBatch&) = delete;
  SendBatch& operator=(const SendBatch&) = delete;

  // Sends everything the calling thread's batch holds now, the batch staying open: before the
  // thread waits for its peer or for something a peer's answer may bring about. Then runs the
  // work that waited for those sends (AfterSends).
  static void SendHeldNow();

  // Work of the calling thread that had best follow the requests its batch holds: the part of
  // a command done here while a peer does its own part of the same command, which the held
  // requests ask of it. True when the thread's batch holds requests and took the work: it runs
  // on this thread once the batch has sent what it holds (when it closes or at a SendHeldNow),
  // after the work taken before it, with the batch open again (what it sends is held for the
  // next round). False without such a batch: the caller runs the work itself.
  static bool AfterSends(void (*work)(void*), void* context);

 private:
  bool outermost_;
};

}  // namespace os
