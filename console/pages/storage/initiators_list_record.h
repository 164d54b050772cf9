#pragma once

#include <cstdint>
#include <string>

#include "console/pages/storage/target_list_record.h"
#include "foundation/memory/shared_ptr.h"

class Initiator;

// A session's row of a target's initiator panel: the initiator's icon and name and the link
// "Disconnect and ban Initiator" (tag "7000:" and the row id).
class InitiatorsListRecord : public TargetListRecord {
 public:
  static constexpr int kDisconnectTag = 7000;

  InitiatorsListRecord(const SharedPtr<Initiator>& initiator, int rowId, uint32_t icon);
  std::string RowMarkup(bool linksShown) const override;
  SharedPtr<Initiator> GetInitiator() const { return initiator_; }
  int row_id() const { return rowId_; }

 private:
  SharedPtr<Initiator> initiator_;
  int rowId_;
};
