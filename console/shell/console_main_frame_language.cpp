// The main window's language and skin: the texts of everything it shows in the current
// language, the Language commands of the Options menu, and the skin commands.
#include "console/backup/console/views/quarlen_active_tasks_page.h"
#include "console/controller/console_front_controller.h"
#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/backup_jobs_pane.h"
#include "console/shell/command_bars.h"
#include "console/shell/command_table.h"
#include "console/shell/console_main_frame.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/main_menu.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/services/options/options_application.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/app/skin.h"
#include "platform/ui/frame/command_bars_look.h"
#include "platform/ui/window/command_update.h"

namespace sc = shell_command;

void ConsoleMainFrame::ApplyLanguage() {
  const LocalizationManager& texts = GetLocalizationManager();
  // A co-branding product's title comes first through the texts themselves.
  SetText(texts.GetText("IDS_APP_TITLE"));

  controller_.ApplyLanguage();

  if (menu().GetItemCount() > 0) {
    AssignNestedPopupIds(menu(), menuDescription_.children, false, ConsoleCommandTable());
    LocalizeCommandBar(menu(), menuDescription_.children, false, texts);
    RefreshMenu();
  }
  bars_->LocalizeToolbars(texts);
  if (auto* tree = dynamic_cast<ConsoleTreeView*>(treeView_.get())) tree->Localize();
  if (detailsView_ != nullptr) detailsView_->Localize();
  if (jobsPane_ != nullptr && jobsPane_->GetView() != nullptr) jobsPane_->GetView()->Localize();
  if (refreshingShown_) ShowRefreshingIndicator();
  if (IsCreated()) UpdateCommandBars();
}

void ConsoleMainFrame::OnLanguageCommand(int index) {
  LocalizationManager& texts = GetLocalizationManager();
  const SharedPtr<LanguageRegistryCard> chosen = texts.GetLanguageByIndex(index);
  const SharedPtr<LanguageRegistryCard> current = texts.GetCurrentLanguage();
  if (chosen.Get() == nullptr || chosen.Get() == current.Get()) return;
  if (texts.SetLanguage(chosen->languageName)) ApplyLanguage();
}

void ConsoleMainFrame::OnSkinCommand(int command) {
  OptionsView& view = GetConfigurationManager().GetViewOptions();
  if (command == sc::kDefaultSkin) {
    view.SetSkin(SkinRegistryCard{});
    view.ResetSkin("");
  } else {
    const auto index = static_cast<size_t>(command - sc::kFirstSkin);
    if (index >= view.GetSkins().size()) return;
    view.SetSkin(view.GetSkins()[index]);
  }
  ApplySkin(GetConfigurationManager().GetStylesFolder(), view.GetSkin());
}

void ConsoleMainFrame::UpdateLanguageAndSkinCommand(ui::CommandUpdate& update) const {
  update.Enable(true);
  const int id = update.id();
  if (id >= sc::kFirstLanguage && id <= sc::kLastLanguage) {
    const LocalizationManager& texts = GetLocalizationManager();
    const SharedPtr<LanguageRegistryCard> language = texts.GetLanguageByIndex(id - sc::kFirstLanguage);
    const SharedPtr<LanguageRegistryCard> current = texts.GetCurrentLanguage();
    update.SetCheck(language.Get() != nullptr && current.Get() != nullptr &&
                            EqualsIgnoringCase(language->languageName, current->languageName)
                        ? 1
                        : 0);
    return;
  }
  const OptionsView& view = GetConfigurationManager().GetViewOptions();
  if (id == sc::kDefaultSkin) {
    update.SetCheck(view.GetSkin().empty() ? 1 : 0);
    return;
  }
  const auto index = static_cast<size_t>(id - sc::kFirstSkin);
  update.SetCheck(index < view.GetSkins().size() && view.GetSkins()[index].fileName == view.GetSkin() ? 1 : 0);
}

void ConsoleMainFrame::ApplySkin(const std::string& folder, const std::string& name) {
  if (!GetConfigurationManager().GetApplicationOptions().IsSkinsAllowed()) return;
  if (name.empty()) {
    ui::UnloadSkin();
    // The bars carry colours of their own: they go back to the console's theme as well.
    if (IsCreated()) SetCommandBarsLook(ui::CommandBarsLook{});
    return;
  }
  // A skin that fails leaves the look as it was; before the window exists the bars take the
  // skin when they are made.
  if (!ui::LoadSkin(folder + name) || !IsCreated()) return;
  // Every window repaints in the skin's palette by itself; the bars take its colours here.
  SetCommandBarsLook(ui::SkinnedCommandBarsLook(ui::CommandBarsLook{}));
  UpdateCommandBars();
}
