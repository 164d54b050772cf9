// HandleHolder: owns one operating-system object (a file, an event, a thread) and the error of
// its creation. The object is taken out and closed atomically, so a close that races another
// close of the same holder closes the object once. No object (null) is the empty state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/os/error.h"

namespace duplane {

template <typename Object>
class HandleHolder {
 public:
  HandleHolder() = default;
  ~HandleHolder() { Close(); }
  HandleHolder(const HandleHolder&) = delete;
  HandleHolder& operator=(const HandleHolder&) = delete;

  // Closes the held object, if any.
  void Close() { delete object_.exchange(nullptr); }

  // Takes a newly created object, closing the one held before. A null object (the creation
  // failed) records the calling thread's last error as the holder's error.
  void Store(std::unique_ptr<Object> object) {
    Object* created = object.release();
    delete object_.exchange(created);
    if (created == nullptr) error_.store(os::ThreadError());
  }

  Object* get() const { return object_.load(); }
  bool valid() const { return get() != nullptr; }
  os::ErrorCode error() const { return error_.load(); }
  void set_error(os::ErrorCode error) { error_.store(error); }

 private:
  std::atomic<Object*> object_{nullptr};
  std::atomic<os::ErrorCode> error_{0};
};

}  // namespace duplane
