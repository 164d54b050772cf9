/*
 * Puts the console's icon in the tray and answers the mouse on it. Creation hands the base a first
 * menu and then names the hidden window. A later right click replaces that menu with a newly built
 * one before the base gets the click, while a left double click goes directly to the main frame.
 */
#include "console/shell/console_tray_icon.h"

#include "console/services/localization/localization_manager.h"
#include "console/shell/console_main_frame.h"
#include "console/shell/console_shell_commands.h"
#include "platform/ui/images/theme_icons.h"

namespace {

// The tray menu (menu resource 134): one pop-up of localised commands.
ui::Menu MakeTrayMenu() {
  const LocalizationManager& texts = GetLocalizationManager();
  ui::Menu bar;
  // The commands sit one level down, in an uncaptioned sub-menu of the bar, which is why OnMouse
  // reaches them through GetSubMenu(0).
  ui::Menu& popup = bar.AppendSubMenu("");
  popup.AppendCommand(shell_command::kShowConsole, texts.GetText("IDS_CTX_MENU_START_CONSOLE"));
  popup.AppendCommand(shell_command::kStartupSwitchTray, texts.GetText("IDS_MENU_STARTUP"));
  popup.AppendSeparator();
  popup.AppendCommand(shell_command::kExitFromTray, texts.GetText("IDS_CTX_MENU_EXIT_CONSOLE"));
  return bar;
}

}  // namespace

bool ConsoleTrayIcon::CreateForFrame(const char* tooltip) {
  if (!Create(&frame_, tooltip, ui::ThemeIcon("network-server", 22), MakeTrayMenu(), shell_command::kShowConsole)) {
    return false;
  }
  hidden_window().SetText(kWrapperText);
  return true;
}

void ConsoleTrayIcon::OnMouse(uint32_t mouseMessage) {
  if (!enabled_) return;
  if (mouseMessage == ui::tray_mouse::kRightButtonUp || mouseMessage == ui::tray_mouse::kContextMenu) {
    // The captions follow the language in use when the menu opens.
    menu() = MakeTrayMenu();
    // The check mark belongs to the menu just replaced, so it has to be set again from the frame's
    // present state at each opening.
    menu().GetSubMenu(0)->CheckById(shell_command::kStartupSwitchTray, frame_.IsStartupEntryPresent());
    // On Windows a tray menu stays open when the user clicks elsewhere unless its owner window is
    // in the foreground, so this precedes the base's handling.
    hidden_window().BringToFront();
    DefaultMouse(mouseMessage);
  } else if (mouseMessage == ui::tray_mouse::kLeftDoubleClick) {
    frame_.ShowConsole();
  } else {
    DefaultMouse(mouseMessage);
  }
}
