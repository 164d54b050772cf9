// What every synchronisation task does with its region around the copy: clears it in the
// partner's bitmap before reading, and at its end applies the failure rule (mark the region
// again, report a failed local read to the device, move the partner's resume point back) or the
// success rule (move the resume point forward). A bitmap that cannot be marked is given up, so
// that only a whole-range run can synchronise the partner until a new bitmap is built.
#pragma once

#include <cstdint>

namespace duplane {

class CHAPartnerNode;
class HAPartnerNodeOwner;

// `clear_failure_line` is logged (with the task's name and the error) when the clear fails.
void ClearSyncTaskRegion(CHAPartnerNode* partner, const char* name, const char* clear_failure_line,
                         uint64_t first_sector, uint32_t sectors);

struct SyncTaskEnd {
  const void* task = nullptr;
  const char* name = nullptr;
  const char* mark_failure_line = nullptr;  // logged when the region cannot be marked again
  uint64_t first_sector = 0;
  uint32_t sectors = 0;
  bool failed = false;
  bool storage_failed = false;  // the local read could not be done
};
void EndSyncTaskRegion(HAPartnerNodeOwner* device, CHAPartnerNode* partner,
                       const SyncTaskEnd& end);

}  // namespace duplane
