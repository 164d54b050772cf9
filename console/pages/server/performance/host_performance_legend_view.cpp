#include "console/pages/server/performance/host_performance_legend_view.h"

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

constexpr int kRelativeTotal = 20 + 110 + 50 + 40 + 40 + 30 + 30 + 35 + 90;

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
  if (!ui::Control::Create(parent, kControlId, "", ui::Rect{0, 415, 0, 415})) return false;
  const OptionsView& view = GetConfigurationManager().GetViewOptions();
  SetBackgroundColor(FromColorRef(view.GetListBackgroundColor()));
  return true;
}

std::string HostPerformanceLegendView::KeyMarkup(const std::string& colour) {
  return "<StackPanel><Border Margin='0,3,0,0' Width='12' Height='12' BorderThickness='1' BorderBrush='Black' "
         "Background='" +
         ui::markup::EscapeText(colour) + "'/></StackPanel>";
}

void HostPerformanceLegendView::AddLegendEntry(const PerformanceLegendRow& row) {
  auto record = std::make_unique<ui::ReportRecord>();
  record->AddItem().markup = KeyMarkup(row.colour);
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
  // The kit's automatic sizing: every column its share of the width.
  int used = 0;
  for (int i = 0; i < kColumnCount; ++i) {
    const int share = i + 1 == kColumnCount ? width - used : width * kColumns[i].relativeWidth / kRelativeTotal;
    SetColumnWidth(i, share);
    used += share;
  }
}
