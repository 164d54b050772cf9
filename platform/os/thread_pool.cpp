#include "platform/os/thread_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace os {
namespace {

class WorkerPool {
 public:
  bool Queue(std::function<void()> work) {
    std::unique_lock hold(lock_);
    queue_.push_back(std::move(work));
    if (idle_ > 0) {
      wake_.notify_one();
      return true;
    }
    if (workers_ < kMaxPoolWorkers) {
      try {
        std::thread(&WorkerPool::Run, this).detach();
        ++workers_;
      } catch (const std::system_error&) {
        if (workers_ == 0) {
          // Nobody would ever take it: the caller does the work.
          queue_.pop_back();
          return false;
        }
      }
    }
    return true;
  }

 private:
  void Run() {
    std::unique_lock hold(lock_);
    for (;;) {
      ++idle_;
      wake_.wait(hold, [this] { return !queue_.empty(); });
      --idle_;
      std::function<void()> work = std::move(queue_.front());
      queue_.pop_front();
      hold.unlock();
      work();
      hold.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;  // guarded by lock_
  std::size_t workers_ = 0;                   // guarded by lock_
  std::size_t idle_ = 0;                      // guarded by lock_
};

// Never destroyed: detached workers wait on it until the process ends.
WorkerPool& Pool() {
  static auto* pool = new WorkerPool();
  return *pool;
}

}  // namespace

bool QueueWorkItem(std::function<void()> work) { return Pool().Queue(std::move(work)); }

}  // namespace os
