#include "mirror_plugin/core/ha_alua_filter.h"

#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/distributed_single_writer_lock.h"

namespace duplane {

CDistributedSingleWriterLocalMultiReader* HA_ALUA_Filter::Lock() const {
  return *locks_ ? (*locks_)->m_pDistSWMRAlua.get() : nullptr;
}

void HA_ALUA_Filter::lock_read() {
  if (auto* lock = Lock()) return lock->EnterReader();
  ALUA_Filter::lock_read();
}

void HA_ALUA_Filter::unlock_read() {
  if (auto* lock = Lock()) return lock->LeaveReader();
  ALUA_Filter::unlock_read();
}

void HA_ALUA_Filter::lock_write() {
  if (auto* lock = Lock()) return lock->EnterWriter();
  ALUA_Filter::lock_write();
}

void HA_ALUA_Filter::unlock_write() {
  if (auto* lock = Lock()) return lock->LeaveWriter();
  ALUA_Filter::unlock_write();
}

}  // namespace duplane
