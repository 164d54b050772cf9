#include "console/shell/command_bars.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/control_button_ex.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/command_table.h"
#include "console/shell/console_shell_commands.h"
#include "platform/ui/frame/frame_window.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/window/command_update.h"

namespace sc = shell_command;

namespace {

struct BarButton {
  int command;
  uint32_t icon;
};

// The Standard toolbar in its order; Exit (first) and the add-device button start hidden.
constexpr BarButton kStandardButtons[] = {
    {sc::kExit, 225},           {sc::kToolbarRefresh, 226},     {sc::kToolbarConnect, 325},
    {sc::kToolbarDisconnect, 326}, {sc::kToolbarAddServer, 223}, {sc::kToolbarRemoveServer, 221},
    {sc::kToolbarAddDevice, 224}, {sc::kToolbarAddDeviceAdvanced, 224}, {sc::kToolbarRemoveTarget, 31889},
    {sc::kToolbarHelp, 350},
};
// The Tools toolbar; the partner manager's button (34142) needs the partner application, which
// this console never finds.
constexpr BarButton kToolsButtons[] = {
    {sc::kToolbarApplianceBuilder, 33911}, {sc::kToolbarNasTool, 34111}, {sc::kToolbarConverter, 34112}};

constexpr uint32_t kRemoveTargetIcon = 31889;
constexpr uint32_t kRemoveDeviceIcon = 222;
constexpr uint32_t kAddDeviceIcon = 224;

struct ButtonText {
  int command;
  const char* caption;  // also the tip's title
  const char* description;
};

constexpr ButtonText kButtonTexts[] = {
    {sc::kToolbarAddDevice, "IDS_CTX_MENU_ADD_TARGET", "IDS_CTX_MENU_ADD_DEVICE_ADV_DESC"},
    {sc::kToolbarAddDeviceAdvanced, "IDS_CTX_MENU_ADD_DEVICE_ADV", "IDS_CTX_MENU_ADD_TARGET_DESCRIPTION"},
    {sc::kToolbarAddServer, "IDS_CTX_MENU_ADD_HOSTS", "IDS_CTX_MENU_ADD_HOSTS_DESCRIPTION"},
    {sc::kToolbarRemoveServer, "IDS_CTX_MENU_REMOVE_HOST", "IDS_CTX_MENU_REMOVE_HOST_DESCRIPTION"},
    {sc::kToolbarRemoveTarget, "IDS_CTX_MENU_REMOVE_TARGET", "IDS_CTX_MENU_REMOVE_TARGET_DESCRIPTION"},
    {sc::kExit, "IDS_MENU_EXIT", "IDS_MENU_EXIT_DESCRIPTION"},
    {sc::kToolbarRefresh, "IDS_CTX_MENU_REFRESH", "IDS_CTX_MENU_REFRESH_DESCRIPTION"},
    {sc::kToolbarConnect, "IDS_CTX_MENU_CONNECT_HOST", "IDS_CTX_MENU_CONNECT_HOST_DESCRIPTION"},
    {sc::kToolbarDisconnect, "IDS_CTX_MENU_DISCONNECT_HOST", "IDS_CTX_MENU_DISCONNECT_HOST_DESCRIPTION"},
    {sc::kToolbarHelp, "IDS_CTX_MENU_HELP", "IDS_CTX_MENU_HELP_DESCRIPTION"},
    {sc::kToolbarApplianceBuilder, "IDS_CTX_MENU_QUORVEL", "IDS_CTX_MENU_QUORVEL_DESCRIPTION"},
    {sc::kToolbarNasTool, "IDS_CTX_MENU_BRINDLEMOOR", "IDS_CTX_MENU_BRINDLEMOOR_DESC"},
    {sc::kToolbarConverter, "IDS_CTX_MENU_PELLUCOR", "IDS_CTX_MENU_PELLUCOR_DESC"},
};

ui::ButtonStyle ButtonStyleOf(int style) {
  return style == ConsoleCommandBars::kTextRightOfIcon ? ui::ButtonStyle::kIconAndCaption : ui::ButtonStyle::kIcon;
}

OptionsView& ViewOptions() { return GetConfigurationManager().GetViewOptions(); }

// Puts the console's picture `resource` (from the icon theme or the program's resources) into
// `images` as icon `id` at every size the bars draw; false when the console has no such picture.
bool LoadConsoleIcon(ui::ImageManager& images, uint32_t resource, uint32_t id) {
  bool found = false;
  for (int size : ui::ImageManager::kIconSizes) {
    for (ui::ImageState state : {ui::ImageState::kNormal, ui::ImageState::kDisabled}) {
      const ui::Image picture = ui::ResourceIcons().Get(resource, size, state);
      if (!picture.IsNull()) found = images.SetIcon(id, picture, state) || found;
    }
  }
  return found;
}

}  // namespace

ConsoleCommandBars::ConsoleCommandBars() = default;
ConsoleCommandBars::~ConsoleCommandBars() {
  if (controller_ == nullptr) return;
  for (const auto& [command, icon] : commandIcons_) controller_->SetCommandIcon(nullptr, command);
}

bool ConsoleCommandBars::Create(ui::FrameWindow& frame, ui::ImageManager& images, const CommandTable& commands,
                                ConsoleFrontController& controller) {
  controller_ = &controller;
  for (const CommandTableRow& row : commands.Rows()) {
    if (row.image == -1) continue;
    const auto command = static_cast<uint32_t>(row.command);
    if (!LoadConsoleIcon(images, static_cast<uint32_t>(row.image), command)) continue;
    commandIcons_[command] = images.Get(command, 16);
    controller.SetCommandIcon(&commandIcons_[command], command);
  }
  for (const BarButton& button : kStandardButtons) LoadConsoleIcon(images, button.icon, button.icon);
  for (const BarButton& button : kToolsButtons) LoadConsoleIcon(images, button.icon, button.icon);
  LoadConsoleIcon(images, kRemoveDeviceIcon, kRemoveDeviceIcon);
  frame.SetImageManager(&images);
  frame.SetTooltipStyle(ui::FrameWindow::kMarkupTooltips);
  // The console's own theme (light grey bars and pop-ups, dark grey text, office-style greyed
  // icons of disabled buttons), under the colours of a skin loaded before the window.
  frame.SetCommandBarsLook(ui::SkinnedCommandBarsLook(ui::CommandBarsLook{}));

  standard_ = frame.AddToolBar(kStandardBarId, "Standard");
  if (standard_ == nullptr) return false;
  CreateStandard();
  tools_ = frame.AddToolBar(kToolsBarId, GetLocalizationManager().GetText("IDS_TOOLS_TOOLBAR_TITLE"));
  if (tools_ == nullptr) return false;
  CreateTools();
  return true;
}

void ConsoleCommandBars::CreateStandard() {
  for (const BarButton& button : kStandardButtons) standard_->AddButton(button.command, "", button.icon);
  standard_->SetIconSize(kIconSize);
  removeButton_ = std::make_unique<CXTPControlButtonEx>(standard_, sc::kToolbarRemoveTarget);
  standard_->SetControlVisible(sc::kToolbarAddDevice, false);
  ApplyButtonStyle(ViewOptions().GetToolbarTextPosition(), kStandardBarId);
  standard_->SetControlVisible(sc::kExit, false);
}

void ConsoleCommandBars::CreateTools() {
  for (const BarButton& button : kToolsButtons) tools_->AddButton(button.command, "", button.icon);
  tools_->SetIconSize(kIconSize);
  // The Standard toolbar's text position, stored for the other bars as well.
  ApplyButtonStyle(ViewOptions().GetToolbarTextPosition(), kToolsBarId);
  tools_->Show(ViewOptions().IsToolsToolbarShown());
}

void ConsoleCommandBars::SetMarkupTip(ui::ToolBar& bar, int command, const LocalizationManager& texts,
                                      const char* title, const char* description) const {
  CXTPControlButtonEx(&bar, command).SetMarkupTooltip(texts.GetText(title), texts.GetText(description));
}

void ConsoleCommandBars::LocalizeToolbars(const LocalizationManager& texts) {
  for (ui::ToolBar* bar : {standard_, tools_}) {
    if (bar == nullptr) continue;
    for (const ButtonText& text : kButtonTexts) {
      if (bar->FindControl(text.command) < 0) continue;
      bar->SetCaption(text.command, texts.GetText(text.caption));
      SetMarkupTip(*bar, text.command, texts, text.caption, text.description);
    }
  }
}

void ConsoleCommandBars::ApplyButtonStyle(int style, int barId) {
  ui::ToolBar* bar = barId == kStandardBarId ? standard_ : barId == kToolsBarId ? tools_ : nullptr;
  if (bar == nullptr) return;
  if (style == kTextBelowIcon) {
    bar->SetTextBelowIcons(true);
  } else {
    bar->SetTextBelowIcons(false);
    for (int i = 0; i < bar->GetControlCount(); ++i) {
      if (bar->IsButtonAt(i) && bar->GetStyleAt(i) != ButtonStyleOf(style)) {
        bar->SetStyle(bar->GetControlId(i), ButtonStyleOf(style));
      }
    }
  }
  if (barId == kStandardBarId) {
    ViewOptions().SetToolbarTextPosition(style);
  } else {
    ViewOptions().SetQuickToolbarTextPosition(style);
  }
}

void ConsoleCommandBars::StretchStandardForBackup() {
  if (standard_ != nullptr) standard_->AddFlags(ui::bar_flag::kAlignTop | ui::bar_flag::kStretched);
}

void ConsoleCommandBars::ShowToolBar(bool visible, int barId) {
  ui::ToolBar* bar = barId == kStandardBarId ? standard_ : barId == kToolsBarId ? tools_ : nullptr;
  if (bar == nullptr) return;
  const bool shown = visible && bar->HasVisibleControl();
  bar->Show(shown);
  if (bar == tools_) ViewOptions().SetToolsToolbarShown(shown);
}

bool ConsoleCommandBars::UpdateFace(ui::CommandUpdate& update, const SharedPtr<SnapinItem>& selected,
                                    const LocalizationManager& texts) {
  if (standard_ == nullptr || update.bar_id() != kStandardBarId) return false;
  const int index = update.index();
  const SnapinItem* item = selected.Get();
  switch (update.id()) {
    case sc::kToolbarAddServer: {
      const bool serverish = item != nullptr && (item->GetKind() == SnapinItem::kServersRoot ||
                                                 item->GetKind() == SnapinItem::kServerGroup ||
                                                 item->GetConnection().Get() != nullptr);
      const std::string caption = texts.GetText("IDS_CTX_MENU_ADD_HOSTS");
      if (serverish && standard_->GetCaptionAt(index) != caption) {
        standard_->SetCaptionAt(index, caption);
        SetMarkupTip(*standard_, update.id(), texts, "IDS_CTX_MENU_ADD_HOSTS", "IDS_CTX_MENU_ADD_HOSTS_DESCRIPTION");
      }
      update.Enable(true);
      return true;
    }
    case sc::kToolbarRemoveDevice:
    case sc::kToolbarRemoveTarget: {
      // Nothing selected: nothing to remove.
      if (item == nullptr) {
        update.Enable(false);
        return true;
      }
      bool enabled = false;
      const char* captionKey = nullptr;
      const char* descriptionKey = nullptr;
      int command = 0;
      uint32_t icon = 0;
      if (item->GetKind() == SnapinItem::kDevice) {
        captionKey = "IDS_CTX_MENU_REMOVE_DEVICE";
        descriptionKey = "IDS_CTX_MENU_REMOVE_DEVICE_DESCRIPTION";
        command = sc::kToolbarRemoveDevice;
        icon = kRemoveDeviceIcon;
        enabled = item->GetDevice().Get() != nullptr;
      } else if (item->GetKind() == SnapinItem::kTarget || item->GetKind() == SnapinItem::kTargetGroup) {
        captionKey = "IDS_CTX_MENU_REMOVE_TARGET";
        descriptionKey = "IDS_CTX_MENU_REMOVE_TARGET_DESCRIPTION";
        command = sc::kToolbarRemoveTarget;
        icon = kRemoveTargetIcon;
        enabled = item->GetTarget().Get() != nullptr || item->GetKind() == SnapinItem::kTargetGroup;
      }
      if (captionKey != nullptr && standard_->GetCaptionAt(index) != texts.GetText(captionKey)) {
        removeButton_->SetCommandId(command);
        standard_->SetCaptionAt(index, texts.GetText(captionKey));
        SetMarkupTip(*standard_, command, texts, captionKey, descriptionKey);
        standard_->SetIconAt(index, icon);
      }
      update.Enable(enabled);
      return true;
    }
    case sc::kToolbarAddDevice: {
      // Asked at every idle turn of the loop: the button changes only when its face is not yet
      // the one it shows, so that an idle console stays idle.
      if (item != nullptr) {
        const std::string caption = texts.GetText("IDS_CTX_MENU_ADD_TARGET");
        if (!standard_->IsControlVisibleAt(index)) standard_->SetControlVisibleAt(index, true);
        if (standard_->GetCaptionAt(index) != caption) standard_->SetCaptionAt(index, caption);
        if (standard_->GetIconAt(index) != kAddDeviceIcon) standard_->SetIconAt(index, kAddDeviceIcon);
      }
      return false;
    }
    default:
      return false;
  }
}
