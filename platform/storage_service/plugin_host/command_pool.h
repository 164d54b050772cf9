// The threads that run the devices' commands in their plug-ins, so that a connection's reader
// is free for its next command while a plug-in works on one (a mirrored write waits for its
// partners). A fixed number of threads, started with the pool and joined by Stop; when the
// machine has no thread left for some of them, the pool works with those that started, and
// with none, posted work runs on the caller as a refused offer does.
//
// One per DeviceHost. Offer and Post may be called from any thread until Stop; Stop runs once,
// after the last command was handed over, from the host's controlling thread.
//
// A command handed to an idle thread goes straight into that thread's own slot and wakes that
// thread alone (the one idle last, whose stack is warm), so a hand-over costs one wake and the
// woken thread takes no shared lock before it runs the command.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace storage_service {

class CommandPool {
 public:
  using Routine = void (*)(void* context);

  // Starts `threads` threads (at least one), or as many of them as can be started.
  explicit CommandPool(size_t threads);
  ~CommandPool();  // Stop
  CommandPool(const CommandPool&) = delete;
  CommandPool& operator=(const CommandPool&) = delete;

  // The size the host gives its pool: twice the processors, from 8 to 64 threads, since most
  // of a mirrored command's time is spent waiting for a partner rather than computing.
  static size_t DefaultThreads();

  // Hands `routine(context)` to an idle thread: false, with nothing handed over, when every
  // thread is busy, so the caller runs it itself and no command waits on a pool that waits
  // for it (partner commands reach their node while that node's commands wait for them).
  bool Offer(Routine routine, void* context);

  // Queues `routine(context)` for the next free thread, however busy the threads are; once
  // the pool has stopped, or when none of its threads could start, runs it on the calling
  // thread.
  void Post(Routine routine, void* context);

  // Runs what is queued, then ends and joins every thread. Later Offers hand nothing over.
  void Stop();

 private:
  struct Work {
    Routine routine = nullptr;  // none: the thread ends
    void* context = nullptr;
  };
  // One thread's slot: `work` written by whoever takes the thread off the idle list, under
  // lock_, and read by the thread once woken. The wake is the slot's own word: a thread that
  // has not gone to sleep yet is woken without a system call, a sleeping one with one.
  struct Worker {
    static constexpr uint32_t kNothing = 0, kWoken = 1, kSleeping = 2;
    void Wake();
    Work Await();

    std::atomic<uint32_t> state{kNothing};
    Work work;
  };
  // With lock_ held: an idle thread given `work`, to be woken once the lock is left; none
  // when every thread is busy.
  Worker* HandToIdle(const Work& work);
  void Serve(Worker& worker);

  std::mutex lock_;
  std::deque<Work> work_;       // posted while no thread was idle; guarded by lock_
  std::vector<Worker*> idle_;   // the threads waiting for work, the last idle last; guarded by lock_
  bool stopping_ = false;       // guarded by lock_
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace storage_service
