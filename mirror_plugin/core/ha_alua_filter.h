// HA_ALUA_Filter: the mirrored device's ALUA filter, whose access states change only under the
// device's single-writer lock 0xCCCA held across all its nodes, and then under the filter's own
// writer lock; readers stay local. The lock is the device's, made with its partners; until it
// exists the filter's own lock alone is taken. Which groups a node knows is its own business and
// changes under the filter's lock alone: a device being created or taking a partner in never
// waits for its partners' consent.
#pragma once

#include <memory>

#include "mirror_plugin/filters/alua_filter.h"

namespace duplane {

struct DeviceLocks;
class CDistributedSingleWriterLocalMultiReader;

class HA_ALUA_Filter final : public ALUA_Filter {
 public:
  // `locks` is the device's member that holds its locks once they are made.
  HA_ALUA_Filter(SscScsiCommandExecutorEx* device, const std::unique_ptr<DeviceLocks>* locks)
      : ALUA_Filter(device), locks_(locks) {}

  void lock_write() override;
  void unlock_write() override;

 private:
  CDistributedSingleWriterLocalMultiReader* Lock() const;
  const std::unique_ptr<DeviceLocks>* const locks_;
};

}  // namespace duplane
