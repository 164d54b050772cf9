#include "foundation/sync/recursive_reader_lock.h"

RecursiveReaderLock::~RecursiveReaderLock() { WaitUntilNoReaders(); }

bool RecursiveReaderLock::EnterReader() {
  const std::thread::id self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> guard(readersLock_);
    auto found = readingThreads_.find(self);
    if (found != readingThreads_.end() && found->second) return false;
  }
  // Passing through the writer's lock makes a reader wait for a writer that is inside.
  std::lock_guard<std::recursive_mutex> writer(writer_);
  std::lock_guard<std::mutex> guard(readersLock_);
  ++readers_;
  readingThreads_[self] = true;
  return true;
}

void RecursiveReaderLock::LeaveReader() {
  const std::thread::id self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> guard(readersLock_);
    --readers_;
    auto found = readingThreads_.find(self);
    if (found != readingThreads_.end() && found->second) readingThreads_.erase(found);
  }
  readersLeft_.notify_all();
}

void RecursiveReaderLock::EnterWriter() {
  writer_.lock();
  WaitUntilNoReaders();
}

void RecursiveReaderLock::LeaveWriter() { writer_.unlock(); }

int RecursiveReaderLock::ReaderCount() const {
  std::lock_guard<std::mutex> guard(readersLock_);
  return readers_;
}

void RecursiveReaderLock::WaitUntilNoReaders() {
  std::unique_lock<std::mutex> guard(readersLock_);
  readersLeft_.wait(guard, [this] { return readers_ == 0; });
}
