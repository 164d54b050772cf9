// CHACopyOperationAbort: COPY OPERATION ABORT on a mirrored device. The copy operation may run on
// any node of the mirror, so the abort goes to every synchronized partner first and then to this
// node's copy manager; the command succeeds when any of them knew the operation. Made for one
// command on the thread that dispatches it, executed once.
#pragma once

#include "mirror_plugin/copy_offload/copy_manager.h"

namespace duplane {

class CHADevice;

class CHACopyOperationAbort final : public CCopyOperationAbort {
 public:
  CHACopyOperationAbort(ssc::LUMIVANE_SCSI_COMMAND* command, CHADevice* device,
                        CCopyManager* manager);
  // 1, the command answered.
  uint32_t Execute() override;

 private:
  CHADevice* const device_;
};

// Whether `cdb` is COPY OPERATION ABORT (THIRD-PARTY COPY OUT, service action 0x1C).
bool IsCopyOperationAbort(const uint8_t* cdb);

}  // namespace duplane
