// OdxMirrorSharing: what a mirrored device gives its copy-offload filter: the partners of one
// phase of POPULATE TOKEN, held still by the device's partner list lock (reader) while the
// phase lasts, and COPY OPERATION ABORT over every node. Any thread.
#pragma once

#include <memory>

#include "mirror_plugin/core/ha_odx_filter.h"

namespace duplane {

class CHADevice;

class OdxMirrorSharing final : public OdxMirror {
 public:
  explicit OdxMirrorSharing(CHADevice* device) : device_(device) {}
  OdxMirrorSharing(const OdxMirrorSharing&) = delete;
  OdxMirrorSharing& operator=(const OdxMirrorSharing&) = delete;

  std::unique_ptr<PopulatePartners> TakePartners() override;
  void AbortEverywhere(ssc::LUMIVANE_SCSI_COMMAND* command, CCopyManager* manager) override;

 private:
  CHADevice* const device_;
};

}  // namespace duplane
