#pragma once

#include <cstdint>

#include "console/controller/snapin_item_field.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_record.h"

class Device;
class SnapinItem;

// One row of a server's device list. A top-level row shows a device tree item's value of each
// displayed field; a child row shows the device that a top-level device names as its storage
// (name, raw type, state, no target, LUN). The first cell carries the row's icon. Every text is
// the report control's to draw as text: none becomes markup. UI thread.
class DevicesListViewExRecord : public ui::ReportRecord {
 public:
  // A top-level row of `item`'s device.
  DevicesListViewExRecord(int recordId, uint32_t iconId, const SnapinItemFields& fields,
                          const SharedPtr<SnapinItem>& item);
  // A child row of the storage device `device`.
  DevicesListViewExRecord(int recordId, uint32_t iconId, const Device& device);

  int GetRecordId() const { return recordId_; }
  // The tree item of a top-level row; empty in a child row.
  const SharedPtr<SnapinItem>& item() const { return item_; }

 private:
  SharedPtr<SnapinItem> item_;
  int recordId_;
};
