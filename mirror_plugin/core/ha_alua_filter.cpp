/*
 * Nests the base filter's writer lock inside the one the nodes share: the shared lock is taken
 * first and released last, so it covers the whole local hold.
 */
#include "mirror_plugin/core/ha_alua_filter.h"

#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/distributed_single_writer_lock.h"

namespace duplane {

CDistributedSingleWriterLocalMultiReader* HA_ALUA_Filter::Lock() const {
  return *locks_ ? (*locks_)->m_pDistSWMRAlua.get() : nullptr;
}

void HA_ALUA_Filter::lock_write() {
  if (auto* lock = Lock()) lock->EnterWriter();
  ALUA_Filter::lock_write();
}

void HA_ALUA_Filter::unlock_write() {
  ALUA_Filter::unlock_write();
  if (auto* lock = Lock()) lock->LeaveWriter();
}

}  // namespace duplane
