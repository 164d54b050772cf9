// One question to a partner at a time, asked on a thread of its own, so that whoever wants the
// answer waits only as long as it chooses. A partner that does not answer (frozen, or cut off
// by a link that still looks up) holds a partner command for the whole send time-out, and the
// administrator's view of a device, asked of a survivor in that very moment, must not wait with
// it: it takes the answer that came in time, else the last one the partner gave.
//
// A question still out when the next is asked is not asked again: the asker waits for the one
// out. The owner joins the thread (Join, or the destructor) before what the question uses goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace duplane {

template <class Answer>
class PartnerQuestion {
 public:
  // Fills its answer and gives 0, or gives the reason it has none.
  using Ask = std::function<uint32_t(Answer*)>;
  using Deadline = std::chrono::steady_clock::time_point;

  PartnerQuestion() = default;
  PartnerQuestion(const PartnerQuestion&) = delete;
  PartnerQuestion& operator=(const PartnerQuestion&) = delete;
  ~PartnerQuestion() { Join(); }

  // Asks `ask` on the question's thread, unless a question is still out.
  void Start(Ask ask) {
    std::lock_guard hold(lock_);
    if (asking_ || closed_) return;
    if (thread_.joinable()) thread_.join();  // the last question's thread, done with its answer
    asking_ = true;
    thread_ = std::thread([this, ask = std::move(ask)] {
      Answer answer{};
      const bool answered = ask(&answer) == 0;
      std::lock_guard done(lock_);
      if (answered) latest_ = std::move(answer);
      asking_ = false;
      answered_.notify_all();
    });
  }

  // The answer of the question out once it came, waiting until `deadline` at most; else the
  // last answer the partner gave, or none.
  std::optional<Answer> Await(Deadline deadline) {
    std::unique_lock hold(lock_);
    answered_.wait_until(hold, deadline, [this] { return !asking_; });
    return latest_;
  }

  // Waits for the question out; none is asked afterwards.
  void Join() {
    std::unique_lock hold(lock_);
    closed_ = true;
    answered_.wait(hold, [this] { return !asking_; });
    std::thread ended = std::move(thread_);
    hold.unlock();
    if (ended.joinable()) ended.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable answered_;
  bool asking_ = false;  // guarded by lock_
  bool closed_ = false;  // guarded by lock_
  std::optional<Answer> latest_;  // guarded by lock_
  std::thread thread_;  // guarded by lock_
};

}  // namespace duplane
