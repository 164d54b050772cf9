#pragma once

// A user's click on the box of a cell of a report with check-box cells (the interfaces report,
// the preferred paths list), for the tests of the reports and of the controls that hold one.
// Header only.

#include <gtest/gtest.h>

#include "platform/ui/report/report_control.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"

// The box lies somewhere in its cell, found by hit test; an inactive box takes no clicks, so
// the press lands on its cell.
inline void ClickReportBox(ui::ReportControl& report, int row, int column) {
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return !report.GetCellRect(row, column).IsEmpty(); }));
  const ui::Rect cell = report.GetCellRect(row, column);
  const int y = (cell.top + cell.bottom) / 2;
  for (int x = cell.left; x < cell.right; ++x) {
    if (report.HitTest({x, y}).area != ui::ReportHitArea::kCheckBox) continue;
    ui::testing::Click(report, {x + 3, y});
    return;
  }
  ui::testing::Click(report, {(cell.left + cell.right) / 2, y});
}
