#include "mirror_plugin/runtime/locks.h"

#include <new>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/thread.h"
#include "platform/os/waitable.h"

namespace duplane {

CountingCriticalSection::~CountingCriticalSection() {
  while (--count_ >= 0) {
    section_.Leave();
    NoteLockLeft(rank_);
  }
}

void CountingCriticalSection::Enter() {
  NoteLockTaken(rank_);
  section_.Enter();
  ++count_;
}

void CountingCriticalSection::Leave() {
  --count_;
  section_.Leave();
  NoteLockLeft(rank_);
}

MRSW_Lock::~MRSW_Lock() { WaitForNoReaders(); }

void MRSW_Lock::WaitForNoReaders() { os::WaitForOne(no_readers_, os::kInfinite); }

void MRSW_Lock::enter_reader() {
  gate_.Enter();
  counter_.Enter();
  if (++readers_ == 1) no_readers_.Reset();
  counter_.Leave();
  gate_.Leave();
}

void MRSW_Lock::release_reader() {
  counter_.Enter();
  if (--readers_ == 0) no_readers_.Set();
  counter_.Leave();
}

void MRSW_Lock::enter_writer() {
  gate_.Enter();
  WaitForNoReaders();
}

int32_t MRSW_Lock::reader_count() const {
  counter_.Enter();
  const int32_t count = readers_;
  counter_.Leave();
  return count;
}

class MRSW_Lock_Recursive_Reader_Entrance::ReaderNode final : public IntrusiveListItem {
 public:
  uint32_t thread_id = 0;
};

MRSW_Lock_Recursive_Reader_Entrance::~MRSW_Lock_Recursive_Reader_Entrance() {
  // Readers still inside use the lists; they must leave first.
  lock_.WaitForNoReaders();
}

MRSW_Lock_Recursive_Reader_Entrance::ReaderNode* MRSW_Lock_Recursive_Reader_Entrance::FindReader(
    uint32_t thread_id) const {
  for (IntrusiveListItem* item = readers_.begin(); item != readers_.end(); item = item->next()) {
    auto* node = static_cast<ReaderNode*>(item);
    if (node->thread_id == thread_id) return node;
  }
  return nullptr;
}

bool MRSW_Lock_Recursive_Reader_Entrance::enter_reader() {
  const uint32_t thread_id = os::CurrentThreadId();
  list_section_.Enter();
  const bool already = FindReader(thread_id) != nullptr;
  list_section_.Leave();
  if (already) {
    LogWithCategory(log_category_,
                    "%s: reader do not enter, because current thread id (0x%x) already in the "
                    "readers list.",
                    "MRSW_Lock_Recursive_Reader_Entrance::enter_reader", thread_id);
    return false;
  }
  NoteLockTaken(rank_);
  lock_.enter_reader();
  list_section_.Enter();
  auto* node = static_cast<ReaderNode*>(spare_.pop_front());
  if (node == nullptr) node = new (std::nothrow) ReaderNode();
  // Without a node the thread is counted but not listed; its leave then reports it.
  if (node != nullptr) {
    node->thread_id = thread_id;
    readers_.push_back(node);
  }
  list_section_.Leave();
  return true;
}

void MRSW_Lock_Recursive_Reader_Entrance::leave_reader() {
  const uint32_t thread_id = os::CurrentThreadId();
  lock_.release_reader();
  NoteLockLeft(rank_);
  list_section_.Enter();
  ReaderNode* node = FindReader(thread_id);
  if (node != nullptr) {
    node->unlink();
    spare_.push_back(node);
  }
  list_section_.Leave();
  if (node == nullptr) {
    LogError(log_category_, "%s: FAILED! Thread ID = 0x%X not found in entered thread ids list!",
             "MRSW_Lock_Recursive_Reader_Entrance::leave_reader", thread_id);
  }
}

MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner::~Reader_Owner() {
  if (entered_) {
    lock_->leave_reader();
  } else {
    LogWithCategory(lock_->log_category_,
                    "%s: reader do not leave, because reader was not entered.",
                    "MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner::~Reader_Owner");
  }
}

void OnceCriticalSection::Delete() {
  if (deleted_.exchange(true)) return;
  section_.reset();
}

}  // namespace duplane
