#include "console/pages/devices/devices_list_page.h"

#include <algorithm>

#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "platform/ui/window/command_update.h"

namespace {

// The filter bar's height; the list and the pane share what is left below it.
constexpr int kBarHeight = 30;
constexpr int kFilterButtonWidth = 150;

struct FilterButton {
  int command;
  int filter;
  const char* key;
};

constexpr FilterButton kFilterButtons[] = {
    {DevicesListPage::kShowAllCommand, All, "IDS_SHOW_ALL_DEVICES"},
    {DevicesListPage::kShowAttachedCommand, Attached, "IDS_SHOW_ATTACHED_DEVICES"},
    {DevicesListPage::kShowNonAttachedCommand, NonAttached, "IDS_SHOW_NON_ATTACHED_DEVICE"},
};

const FilterButton* FindButton(int command) {
  for (const FilterButton& button : kFilterButtons) {
    if (button.command == command) return &button;
  }
  return nullptr;
}

OptionsView& ViewOptions() { return GetConfigurationManager().GetViewOptions(); }

}  // namespace

DevicesListPage::DevicesListPage()
    : caption_(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_DEVICES_LIST_CAPTION")) {}

DevicesListPage::~DevicesListPage() { Destroy(); }

bool DevicesListPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "DevicesListPageClass", "", ui::Rect{0, 0, 10, 10}, 0)) return false;
  if (toolBar_.CreateIn(this, kToolBarId, ui::Rect{0, 0, 10, kBarHeight}, nullptr)) {
    for (const FilterButton& button : kFilterButtons) {
      toolBar_.AddButton(button.command, GetLocalizationManager().GetText(button.key), 0, ui::ButtonStyle::kCaption);
      // Captions of every length in the same room, so the filters line up in any language.
      toolBar_.SetButtonWidth(button.command, kFilterButtonWidth);
    }
  }
  list_.Create(this, kListId, ui::Rect{0, kBarHeight, 50, 50});
  list_.SetController(this);
  pane_.Create(this, kPaneId, "DevicesListPane", "", ui::Rect{0, 0, 10, 10}, ui::style::kVisible);
  paneHeight_ = ViewOptions().GetPaneHeight();
  if (splitter_.Create(this, 0, ui::Rect{0, kBarHeight, 10, 10}, true)) {
    splitter_.AdoptPanes(&list_, &pane_);
    // The user's drag sets the pane's height, which the options keep.
    splitter_.OnPositionChanged([this](int position) {
      paneHeight_ = std::max(0, splitter_.GetClientSize().height - position - splitter_.GetBarThickness());
      ViewOptions().SetPaneHeight(paneHeight_);
    });
  }
  UpdateFilterButtons();
  return true;
}

void DevicesListPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  list_.SetHostItem(item_);
}

void DevicesListPage::UpdateItem(const SharedPtr<SnapinItem>&) {
  list_.SetFilter(filter_);
  list_.RefreshKeepingFocus();
}

void DevicesListPage::ApplyFilter(int filter) {
  filter_ = filter;
  list_.SetFilter(filter_);
  list_.SetHostItem(item_);
  UpdateItem({});
  UpdateFilterButtons();
}

void DevicesListPage::Localize() {
  caption_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_DEVICES_LIST_CAPTION");
  for (const FilterButton& button : kFilterButtons) {
    const std::string text = GetLocalizationManager().GetText(button.key);
    toolBar_.SetCaption(button.command, text);
    toolBar_.SetTooltip(button.command, text);
  }
  list_.Localize();
}

bool DevicesListPage::OnCommand(int id, int code, ui::Window* control) {
  if (const FilterButton* button = FindButton(id)) {
    ApplyFilter(button->filter);
    return true;
  }
  return PlainPage<ui::Window>::OnCommand(id, code, control);
}

void DevicesListPage::OnUpdateCommand(ui::CommandUpdate& update) {
  if (const FilterButton* button = FindButton(update.id())) {
    update.SetCheck(button->filter == filter_ ? 1 : 0);
    return;
  }
  PlainPage<ui::Window>::OnUpdateCommand(update);
}

void DevicesListPage::UpdateFilterButtons() {
  for (const FilterButton& button : kFilterButtons) {
    ui::CommandUpdate update(button.command);
    OnUpdateCommand(update);
    toolBar_.ApplyUpdate(update);
  }
}

void DevicesListPage::OnSize(int width, int height) {
  if (toolBar_.IsCreated()) toolBar_.Move(ui::Rect{0, 0, width, kBarHeight});
  if (!splitter_.IsCreated()) return;
  const int below = std::max(0, height - kBarHeight);
  splitter_.Move(ui::Rect{0, kBarHeight, width, height});
  // The pane keeps its height; the list takes what a resize gives or takes.
  splitter_.SetPosition(std::max(0, below - paneHeight_ - splitter_.GetBarThickness()));
}

void DevicesListPage::OnShowWindow(bool shown) {
  PlainPage<ui::Window>::OnShowWindow(shown);
  if (shown) ViewOptions().SetPaneHeight(paneHeight_);
}
