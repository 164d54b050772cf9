#pragma once

#include <functional>
#include <utility>

// The update hook of a backup model object: one call without arguments or result, or nothing.
// Shared through SharedPtr<DataTrigger> by whoever set it and the object it is set on; the call
// runs on the thread that fires it, so it must be safe there (post, never touch a window).
class DataTrigger {
 public:
  DataTrigger() = default;
  explicit DataTrigger(std::function<void()> call) : call_(std::move(call)) {}
  DataTrigger(const DataTrigger&) = delete;
  DataTrigger& operator=(const DataTrigger&) = delete;
  virtual ~DataTrigger() = default;

  // Runs the call; nothing when the trigger holds none.
  void Fire() const {
    if (call_) call_();
  }

 private:
  const std::function<void()> call_;
};
