/*
 * Shows task records as report rows and turns two window messages into changes on screen. A focus
 * message looks its record up among the rows, while a repopulate message has each record copy its
 * state into its item before the rows are rebuilt. Other threads therefore change only a record's
 * state and leave the drawing to the window's thread.
 */
#include "console/pages/controls/verification/verification_tasks_list_ctrl.h"

#include <memory>

#include "console/pages/controls/verification/verification_tasks_list_ctrl_record.h"

VerificationTasksListCtrl::VerificationTasksListCtrl() {
  for (uint32_t icon : VerificationTasksListCtrlRecord::kStateIcons) icons_.LoadIconResource(icon);
  SetImageManager(&icons_);
  ui::ReportColumn column;
  column.item_index = 0;
  column.width = 30;
  column.fills_width = true;
  AddColumn(column);
  ShowHeader(false);
}

// The window goes before the icons it draws.
VerificationTasksListCtrl::~VerificationTasksListCtrl() { Destroy(); }

bool VerificationTasksListCtrl::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  return ui::ReportControl::Create(parent, id, "", rect, 0);
}

VerificationTasksListCtrlRecord* VerificationTasksListCtrl::AddTask(std::unique_ptr<VerificationTasksListCtrlRecord> record) {
  return static_cast<VerificationTasksListCtrlRecord*>(AddRecord(std::move(record)));
}

intptr_t VerificationTasksListCtrl::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kRepopulateMessage) {
    Repopulate();
    return 0;
  }
  if (message == kFocusRecordMessage) {
    // The record is only compared, never reached through, so a stale one does no harm.
    const int row = lparam != 0 ? FindRow(reinterpret_cast<const ui::ReportRecord*>(lparam)) : -1;
    if (row >= 0) SetFocusedRow(row);
    return 0;
  }
  return ui::ReportControl::WindowProc(message, wparam, lparam);
}

void VerificationTasksListCtrl::Repopulate() {
  for (int i = 0; i < records().GetCount(); ++i) {
    // The cast relies on each record having come in through AddTask. The items must be up to date
    // before Populate rebuilds the rows from them.
    static_cast<VerificationTasksListCtrlRecord*>(records().GetAt(i))->ShowState();
  }
  Populate();
}
