#pragma once

#include "platform/ui/report/report_control.h"

class ControlListRecord;

// The replication manager's partner list: a report control of ControlListRecord rows in one
// column, each drawn from its markup. A press on the placeholder row, or where there is no
// row, changes neither the selection nor the focus. UI thread.
class ReplicationListCtrl : public ui::ReportControl {
 public:
  static constexpr int kPlaceholderRowHeight = 50;
  static constexpr int kPartnerRowHeight = 65;

  ReplicationListCtrl();

  // The row at `row` (display order); null for a bad number.
  ControlListRecord* RecordAt(int row) const;
};
