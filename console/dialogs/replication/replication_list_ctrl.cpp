/*
 * Gives the list two row heights, a lower one for the placeholder and a higher one for partners,
 * and hands out rows as ControlListRecord.
 */
#include "console/dialogs/replication/replication_list_ctrl.h"

#include "console/dialogs/replication/control_list_record.h"
#include "platform/ui/report/report_rows.h"

ReplicationListCtrl::ReplicationListCtrl() {
  SetRowHeightHook([](const ui::ReportRow& row) {
    const auto* record = dynamic_cast<const ControlListRecord*>(row.record);
    return record != nullptr && record->IsPlaceholder() ? kPlaceholderRowHeight : kPartnerRowHeight;
  });
}

ControlListRecord* ReplicationListCtrl::RecordAt(int row) const {
  const ui::ReportRow* shown = GetRow(row);
  // The cast also gives null for a row of another record type, so callers need a single null
  // check.
  return shown == nullptr ? nullptr : dynamic_cast<ControlListRecord*>(shown->record);
}
