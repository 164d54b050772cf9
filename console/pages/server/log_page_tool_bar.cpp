#include "console/pages/server/log_page_tool_bar.h"

#include "console/services/localization/localization_manager.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/window/command_update.h"

namespace log_page_tool_bar {
namespace {

struct LogButton {
  int id;
  int icon;
  const char* key;
};

constexpr LogButton kLogButtons[] = {
    {kUpdateCommand, kUpdateIcon, "IDS_CONSOLE_PAGE_HOST_LOG_BUTTON_UPDATE"},
    {kSaveCommand, kSaveIcon, "IDS_CONSOLE_PAGE_HOST_LOG_BUTTON_SAVE"},
    {kCopyCommand, kCopyIcon, "IDS_CONSOLE_PAGE_HOST_LOG_BUTTON_COPY_LOG"},
    {kSearchCommand, kSearchIcon, "IDS_CONSOLE_PAGE_HOST_LOG_BUTTON_SEARCH"},
};

}  // namespace

int Build(ui::ToolBar& bar, ui::Window* parent, ui::ImageManager& images, bool withSelector, const std::string& label) {
  for (const LogButton& button : kLogButtons) {
    images.SetIcon(static_cast<uint32_t>(button.icon), ui::ResourceIcons().Get(static_cast<uint32_t>(button.icon), 16));
  }
  if (!bar.CreateIn(parent, kToolBarId, ui::Rect{0, 0, 10, kBarHeight}, &images)) return -1;
  int labelIndex = -1;
  if (withSelector) {
    labelIndex = bar.AddLabel(label);
    bar.AddComboBox(kSelectorId, kSelectorWidth);
  }
  for (const LogButton& button : kLogButtons) {
    bar.AddButton(button.id, GetLocalizationManager().GetText(button.key), static_cast<uint32_t>(button.icon),
                  ui::ButtonStyle::kIconAndCaption);
  }
  return labelIndex;
}

void TranslateButtons(ui::ToolBar& bar) {
  for (const LogButton& button : kLogButtons) bar.SetCaption(button.id, GetLocalizationManager().GetText(button.key));
}

std::optional<bool> States::Of(int id) const {
  switch (id) {
    case kSelectorId: return select;
    case kUpdateCommand: return update;
    case kSaveCommand: return save;
    case kCopyCommand: return copy;
    case kSearchCommand: return search;
    default: return std::nullopt;
  }
}

void Apply(ui::ToolBar& bar, const States& states, bool selection) {
  if (!bar.IsCreated()) return;
  bar.SetCaption(kCopyCommand, GetLocalizationManager().GetText(selection ? "IDS_CONSOLE_PAGE_HOST_LOG_BUTTON_COPY_SELECTED"
                                                                          : "IDS_CONSOLE_PAGE_HOST_LOG_BUTTON_COPY_LOG"));
  for (const int id : {kSelectorId, kUpdateCommand, kSaveCommand, kCopyCommand, kSearchCommand}) {
    ui::CommandUpdate update(id);
    update.Enable(*states.Of(id));
    bar.ApplyUpdate(update);
  }
}

}  // namespace log_page_tool_bar
