#pragma once

#include "platform/ui/tabs/tab_control.h"

// The storage pages' look of tabs, as the paint manager of their tab control gives it: the page
// area right below the tabs (one pixel above it, none beside or below), tabs padded 4 pixels
// left and right and 2 above their caption, and the strip and the selected tab in the window
// colour of the skin worn when the look is taken (the system's without one).
class LumivaneTabsPaintManager {
 public:
  static ui::TabMetrics Metrics();
  static ui::TabColorSet ColorSet();
  static void Install(ui::TabControl& tabs);
};

// The tab control of the storage pages (a backup server's pools, a machine's view, a target's
// page): a tab control that wears the storage pages' look from construction on. UI thread.
class CLVTabCtrlEx : public ui::TabControl {
 public:
  CLVTabCtrlEx() { LumivaneTabsPaintManager::Install(*this); }
};
