#pragma once

#include "foundation/sync/recursive_reader_lock.h"

// Holds a RecursiveReaderLock as reader for its scope; a thread that already reads is not
// counted again, and then leaves nothing at the end.
class ReaderScope {
 public:
  explicit ReaderScope(RecursiveReaderLock& lock) : lock_(lock), entered_(lock.EnterReader()) {}
  ReaderScope(const ReaderScope&) = delete;
  ReaderScope& operator=(const ReaderScope&) = delete;
  ~ReaderScope() {
    if (entered_) lock_.LeaveReader();
  }

 private:
  RecursiveReaderLock& lock_;
  const bool entered_;
};

// Holds a RecursiveReaderLock as writer for its scope.
class WriterScope {
 public:
  explicit WriterScope(RecursiveReaderLock& lock) : lock_(lock) { lock_.EnterWriter(); }
  WriterScope(const WriterScope&) = delete;
  WriterScope& operator=(const WriterScope&) = delete;
  ~WriterScope() { lock_.LeaveWriter(); }

 private:
  RecursiveReaderLock& lock_;
};
