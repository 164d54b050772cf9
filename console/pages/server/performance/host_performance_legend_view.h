#pragma once

#include "console/pages/server/performance/performance_chart.h"
#include "console/services/localization/localizable.h"
#include "platform/ui/report/report_control.h"

// The table under a server's performance graph: one row per curve drawn, with the curve's
// colour as a small square and the texts the graph prepared (object, measurement, units, latest,
// maximum, minimum, average, description). Its nine columns fill the control's width, so the
// legend never scrolls sideways: each takes what its caption and its texts need and the rest of
// the width in fixed proportions; a width too small for all shares what there is in proportion
// to what each needs. The user cannot move or remove them.
// The graph view owns it and refills it on every redraw. UI thread.
class HostPerformanceLegendView : public ui::ReportControl, public ILocalizable {
 public:
  static constexpr int kControlId = 33639;
  static constexpr int kColumnCount = 9;
  // The empty list's text (the kit's built-in one).
  static constexpr const char* kNoItemsText = "There are no items to show.";

  HostPerformanceLegendView();

  // Creates the window as a child of `parent`, of no size until the parent sizes it.
  bool Create(ui::Window* parent);

  // Appends one row; the rows show after Populate.
  void AddLegendEntry(const PerformanceLegendRow& row);
  void RemoveAllEntries();
  // Sizes the columns to the control's width for the rows and captions it now holds.
  void FitColumns();

  // The column captions in the current language; the rows stay.
  void Localize() override;

  // The markup of a row's key cell: a 12 x 12 square with a black border in `colour`.
  static std::string KeyMarkup(const std::string& colour);

 protected:
  void OnSize(int width, int height) override;
};
