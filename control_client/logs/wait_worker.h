#pragma once

#include <mutex>
#include <thread>

class IDialogRealtime;

// What the two waits of a wait dialog share: the worker thread that runs the wait, and its
// progress, state (dialog_realtime.h) and cancel request under one lock, reported to the
// dialog's callback. The accessors and RequestCancel may be called from any thread. A subclass
// implements Run and calls Join in its destructor, before its members go.
class WaitWorker {
 public:
  explicit WaitWorker(IDialogRealtime* callback) : callback_(callback) {}
  virtual ~WaitWorker() = default;
  WaitWorker(const WaitWorker&) = delete;
  WaitWorker& operator=(const WaitWorker&) = delete;

  // Runs the wait on a worker thread; without `async` it returns when the wait ended. False
  // when the thread could not be started or the wait was started before.
  bool Start(bool async);
  // Returns once a started wait has ended (at once when it never started or has ended).
  void WaitUntilEnded() { Join(); }
  void RequestCancel();
  int GetProgress() const;
  int GetState() const;
  void SetState(int state);

  // The wait itself; Start runs it on the worker.
  virtual void Run() = 0;

 protected:
  bool CancelRequested() const;
  // Sets the progress (when not negative) and the state, and tells the callback under the lock.
  void Report(int progress, int state);
  void Join();

  mutable std::mutex lock_;  // guards progress_, state_, cancel_ and the subclass's own fields

 private:
  int progress_ = 0;
  int state_ = 0;
  bool cancel_ = false;
  IDialogRealtime* callback_;
  std::thread worker_;
};
