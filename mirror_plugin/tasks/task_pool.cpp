/*
 * Each operation holds the one lock for its whole length.
 */
#include "mirror_plugin/tasks/task_pool.h"

namespace duplane {

void CTaskPool::PushTask(CTask* task) {
  CountingCriticalSectionGuard hold(&lock_);
  tasks_.push_back(task);
}

CTask* CTaskPool::PopTask() {
  CountingCriticalSectionGuard hold(&lock_);
  if (tasks_.empty()) return nullptr;
  CTask* task = tasks_.front();
  tasks_.pop_front();
  return task;
}

// The answer may be stale on return; PopTask does its own check under the lock.
bool CTaskPool::IsEmpty() {
  CountingCriticalSectionGuard hold(&lock_);
  return tasks_.empty();
}

}  // namespace duplane
