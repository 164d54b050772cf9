/*
 * Stacks two child controls in one splitter and keeps the lower pane's height, not the bar's
 * position, as the lasting value. Create builds both panes before the splitter adopts them, and
 * OnSize then derives the bar's position from the stored height. The height is read again at each
 * resize, so the upper pane takes up the change in window size.
 */
#include "console/pages/storage/devices_view_page.h"

#include <algorithm>

#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"

DevicesViewPage::DevicesViewPage() = default;

DevicesViewPage::~DevicesViewPage() { Destroy(); }

bool DevicesViewPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, 0, "DevicesViewPage", "", ui::Rect::FromSize(0, 0, 10, 10), ui::style::kVisible)) {
    return false;
  }
  if (!list_.Create(this) || !properties_.Create(this)) return false;
  list_.Route(*this);
  if (!splitter_.Create(this, kSplitterId, ui::Rect::FromSize(0, 0, 10, 10), true) ||
      !splitter_.AdoptPanes(&list_, &properties_)) {
    return false;
  }
  // Inverse of the sum in OnSize: with a client height of 600, a bar of 5 and position 395, the
  // stored height is 200.
  splitter_.OnPositionChanged([this](int position) {
    const int height = splitter_.GetClientSize().height - position - splitter_.GetBarThickness();
    GetConfigurationManager().GetViewOptions().SetSecondPaneHeight(std::max(0, height));
  });
  return true;
}

void DevicesViewPage::OnSize(int width, int height) {
  ui::Window::OnSize(width, height);
  // A size message can arrive while the window is still being created, before the splitter exists.
  if (!splitter_.IsCreated()) return;
  splitter_.Move(ui::Rect::FromSize(0, 0, width, height));
  const int pane = GetConfigurationManager().GetViewOptions().GetSecondPaneHeight();
  // Clamped at 0, so a window lower than the stored pane height puts the bar at the top.
  splitter_.SetPosition(std::max(0, height - pane - splitter_.GetBarThickness()));
}
