#include "console/pages/controls/lv_tab_ctrl_ex.h"

#include "platform/ui/app/skin.h"

ui::TabMetrics LumivaneTabsPaintManager::Metrics() {
  ui::TabMetrics metrics;
  metrics.client = {0, 1, 0, 0};
  metrics.button = {4, 2, 4, 0};
  return metrics;
}

ui::TabColorSet LumivaneTabsPaintManager::ColorSet() {
  ui::TabColorSet colors;
  const ui::Color base = ui::WindowColor();
  colors.strip = base;
  colors.selected_tab = base;
  return colors;
}

void LumivaneTabsPaintManager::Install(ui::TabControl& tabs) {
  tabs.SetMetrics(Metrics());
  tabs.SetColorSet(ColorSet());
}
