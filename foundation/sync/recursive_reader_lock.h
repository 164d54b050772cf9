#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

// A reader/writer lock whose readers may nest: many threads read at once, and a thread that
// already reads enters again without being counted twice. A writer keeps new readers out and
// waits until those inside have left. Any thread may call it.
//
// Contract: keep the result of EnterReader and call LeaveReader only when it was true; call
// EnterWriter and LeaveWriter in pairs on one thread; a thread counted as a reader must not call
// EnterWriter (it would wait for itself). Destruction waits until every reader has left.
class RecursiveReaderLock {
 public:
  RecursiveReaderLock() = default;
  RecursiveReaderLock(const RecursiveReaderLock&) = delete;
  RecursiveReaderLock& operator=(const RecursiveReaderLock&) = delete;
  ~RecursiveReaderLock();

  // Returns true when the calling thread is now counted as a reader, false when it already was
  // (then nothing is counted). Waits while a writer holds the lock.
  bool EnterReader();
  // Ends the calling thread's read that EnterReader counted.
  void LeaveReader();
  // Returns once the calling thread is the only writer and no reader is inside; a writer may
  // enter again on the same thread.
  void EnterWriter();
  void LeaveWriter();

  // The number of readers inside.
  int ReaderCount() const;

 private:
  void WaitUntilNoReaders();

  std::recursive_mutex writer_;
  mutable std::mutex readersLock_;
  std::condition_variable readersLeft_;
  int readers_ = 0;
  std::map<std::thread::id, bool> readingThreads_;
};
