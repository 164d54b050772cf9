// What a mirrored device lends its compare-and-write filter: the lock is the device's section
// 0xCCC5 held on all nodes, the notices go to its synchronous partners. Any thread.
#pragma once

#include <cstdint>

#include "mirror_plugin/filters/mirrored_compare_and_write.h"

namespace duplane {

class CHADevice;

class CompareAndWriteSharing final : public CompareAndWriteMirror {
 public:
  explicit CompareAndWriteSharing(CHADevice* device) : device_(device) {}
  CompareAndWriteSharing(const CompareAndWriteSharing&) = delete;
  CompareAndWriteSharing& operator=(const CompareAndWriteSharing&) = delete;

  uint16_t EnterSection() override;
  void LeaveSection(uint16_t entry) override;
  void SendNotice(uint32_t action, const LockedBlockGuid& id, uint64_t start_sector,
                  uint32_t sector_count) override;

 private:
  CHADevice* const device_;
};

}  // namespace duplane
