/*
 * Builds the tab look as two plain value sets, colours and metrics, and gives both to a tab
 * control in Install; nothing is stored here, so each call makes the same values afresh.
 */
#include "console/shell/details/lumivane_main_tabs_paint_manager.h"

#include "platform/ui/tabs/tab_control.h"

ui::TabColorSet LumivaneMainTabsPaintManager::ColorSet() {
  ui::TabColorSet colors;
  colors.strip = {240, 240, 240};
  colors.frame = {200, 200, 200};
  colors.selected_tab = {255, 255, 255};
  colors.normal_tab = {240, 240, 240};
  colors.text = {0, 0, 0};
  colors.selected_text = {0, 0, 0};
  return colors;
}

ui::TabMetrics LumivaneMainTabsPaintManager::Metrics() {
  ui::TabMetrics metrics;
  metrics.client = {1, 0, 1, 1};
  metrics.button = {10, 4, 10, 4};
  metrics.button_height = 24;
  return metrics;
}

void LumivaneMainTabsPaintManager::Install(ui::TabControl& tabs) {
  tabs.SetColorSet(ColorSet());
  tabs.SetMetrics(Metrics());
}
