/*
 * Builds a report table from a fixed column list, turns each legend row into a record, and divides
 * the control's width among the columns. The constructor adds the columns, Create makes the window
 * and applies the view options, and AddLegendEntry then fills records in column order. FitColumns
 * measures the captions and cell texts held at that moment, so it has to run again after the rows
 * change; a resize runs it by itself.
 */
#include "console/pages/server/performance/host_performance_legend_view.h"

#include <algorithm>
#include <array>
#include <memory>

#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "platform/ui/markup/escape.h"

namespace {

struct LegendColumn {
  const char* captionKey;
  int relativeWidth;
  ui::ReportAlign align;
};

// The order is shared with AddLegendEntry, which adds one item per column in this sequence. The
// widths are proportions, not pixels, once FitColumns has run.
constexpr LegendColumn kColumns[HostPerformanceLegendView::kColumnCount] = {
    {"IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LEGEND_KEY", 20, ui::ReportAlign::kCenter},
    {"IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LEGEND_OBJECT", 110, ui::ReportAlign::kLeft},
    {"IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LEGEND_MEASUREMENT", 50, ui::ReportAlign::kLeft},
    {"IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LEGEND_UNITS", 40, ui::ReportAlign::kLeft},
    {"IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LEGEND_LATES", 40, ui::ReportAlign::kRight},
    {"IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LEGEND_MAXIMUM", 30, ui::ReportAlign::kRight},
    {"IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LEGEND_MINIMIM", 30, ui::ReportAlign::kRight},
    {"IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LEGEND_AVERAGE", 35, ui::ReportAlign::kRight},
    {"IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LEGEND_DESCRIPTION", 90, ui::ReportAlign::kLeft},
};

// Has to equal the sum of the relativeWidth values above (445), since FitColumns divides the spare
// width by it.
constexpr int kRelativeTotal = 20 + 110 + 50 + 40 + 40 + 30 + 30 + 35 + 90;
// Beside a column's text: the cell's margins, and the header's with its sort mark.
constexpr int kCellPadding = 12;
constexpr int kHeaderPadding = 20;
// The key cell's colour square (KeyMarkup), with its border.
constexpr int kKeySquare = 12;

}  // namespace

HostPerformanceLegendView::HostPerformanceLegendView() {
  for (int i = 0; i < kColumnCount; ++i) {
    ui::ReportColumn column;
    column.item_index = i;
    column.caption = GetLocalizationManager().GetText(kColumns[i].captionKey);
    column.width = kColumns[i].relativeWidth;
    column.align = kColumns[i].align;
    AddColumn(column);
  }
  SetNoItemsText(kNoItemsText);
}

bool HostPerformanceLegendView::Create(ui::Window* parent) {
  // The rectangle has its top at 415 and no extent; the parent keeps that top when it gives the
  // legend its size.
  if (!ui::Control::Create(parent, kControlId, "", ui::Rect{0, 415, 0, 415})) return false;
  const OptionsView& view = GetConfigurationManager().GetViewOptions();
  SetBackgroundColor(FromColorRef(view.GetListBackgroundColor()));
  SetHeaderStyle(view.GetReportHeaderStyle());
  SetAutoColumnSizing(true);
  return true;
}

// The colour lands inside a quoted attribute, so it is escaped to keep a quote or bracket in it
// from ending the attribute.
std::string HostPerformanceLegendView::KeyMarkup(const std::string& colour) {
  return "<StackPanel><Border Margin='0,3,0,0' Width='12' Height='12' BorderThickness='1' BorderBrush='Black' "
         "Background='" +
         ui::markup::EscapeText(colour) + "'/></StackPanel>";
}

void HostPerformanceLegendView::AddLegendEntry(const PerformanceLegendRow& row) {
  auto record = std::make_unique<ui::ReportRecord>();
  record->AddItem().markup = KeyMarkup(row.colour);
  // The key item comes first and these eight follow in the order of kColumns; swapping two would
  // put texts under the wrong captions.
  for (const std::string* text : {&row.object, &row.measurement, &row.units, &row.latest, &row.maximum, &row.minimum,
                                  &row.average, &row.description}) {
    record->AddItem(*text);
  }
  AddRecord(std::move(record));
}

void HostPerformanceLegendView::RemoveAllEntries() { records().RemoveAll(); }

void HostPerformanceLegendView::Localize() {
  for (int i = 0; i < kColumnCount && i < GetColumnCount(); ++i) {
    SetColumnCaption(i, GetLocalizationManager().GetText(kColumns[i].captionKey));
  }
  SetNoItemsText(kNoItemsText);
  RedrawRows();
}

void HostPerformanceLegendView::OnSize(int width, int height) {
  ui::ReportControl::OnSize(width, height);
  FitColumns();
}

void HostPerformanceLegendView::FitColumns() {
  const int width = GetClientSize().width;
  // Without a width there is nothing to share out, so the columns keep the widths they have.
  if (width <= 0) return;
  // What each column needs: its caption in the header's font, and its texts in the cells'.
  std::array<int, kColumnCount> needed{};
  int neededTotal = 0;
  for (int i = 0; i < kColumnCount; ++i) {
    // The key column's cells hold the colour square alone; its caption still has to show whole.
    needed[i] = GetTextWidth(GetColumn(i)->caption, true) + kHeaderPadding;
    if (i == 0) needed[i] = std::max(needed[i], kKeySquare + kCellPadding);
    // The test on i skips the key column, whose item carries markup and no text to measure.
    for (int row = 0; i > 0 && row < records().GetCount(); ++row) {
      if (const ui::ReportRecordItem* item = records().GetAt(row)->GetItem(i)) {
        needed[i] = std::max(needed[i], GetTextWidth(item->text, false) + kCellPadding);
      }
    }
    neededTotal += needed[i];
  }
  constexpr int kLast = kColumnCount - 1;
  const int spare = width - neededTotal;
  // Short of room, the description (the last, longest text) gives way first, down to what its
  // caption needs; below that every column gives way in proportion to what it needs.
  const int beforeLast = neededTotal - needed[kLast];
  const int captionOfLast = GetTextWidth(GetColumn(kLast)->caption, true) + kHeaderPadding;
  int used = 0;
  for (int i = 0; i < kColumnCount; ++i) {
    // With room to spare, each column gets its need plus its proportion: 445 spare pixels give the
    // key column 20 more. If the columns need 900, the description 300 of that and its caption
    // 100, a width of 800 leaves the others whole and the description 200. At 650 only 50 would be
    // left for it, so all shrink, and a column needing 90 gets 65.
    int share = spare >= 0                               ? needed[i] + spare * kColumns[i].relativeWidth / kRelativeTotal
                : width - beforeLast >= captionOfLast ? needed[i]
                                                      : width * needed[i] / neededTotal;
    // The last column takes the remainder, so pixels lost to integer division leave no gap at the
    // right edge.
    if (i == kLast) share = width - used;
    SetColumnWidth(i, share);
    used += share;
  }
}
