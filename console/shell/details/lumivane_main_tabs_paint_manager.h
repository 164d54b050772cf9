#pragma once

namespace ui {
class TabControl;
struct TabColorSet;
struct TabMetrics;
}  // namespace ui

// The details view's tab look: flat property-page tabs with light grey borders, a white face
// for the selected tab and a light grey strip behind them; margins of 1 pixel around the page
// (none above), tabs of 24 pixels with 10 pixels left and right and 4 above and below their
// caption. Whether the strip shows at all is the details view's choice (only for two or more
// tabs).
class LumivaneMainTabsPaintManager {
 public:
  // The colours, as the colour set takes them on every metrics refresh.
  static ui::TabColorSet ColorSet();
  // The margins and the tabs' height of the appearance set.
  static ui::TabMetrics Metrics();
  // Gives `tabs` this look.
  static void Install(ui::TabControl& tabs);
};
