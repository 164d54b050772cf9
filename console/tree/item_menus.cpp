#include "console/tree/item_menus.h"

#include <optional>
#include <string>

#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "platform/os/resources.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/menu_templates.h"

namespace {

// The menus travel as one template document; it is read into the process's templates once.
bool LoadMenuTemplates() {
  const std::optional<std::string_view> document = os::FindOwnResource("XML", "TREE_ITEM_MENUS");
  std::string error = "the console carries no tree item menus";
  if (document && ui::MenuTemplateRegistry::Instance().LoadXml(*document, &error)) return true;
  GetLogManager().LogError(0, "LoadItemMenu>>%s", error.c_str());
  return false;
}

}  // namespace

bool LoadItemMenu(int menuId, ui::Menu& menu) {
  static const bool loaded = LoadMenuTemplates();
  std::optional<ui::Menu> found = loaded ? ui::MenuTemplateRegistry::Instance().Find(menuId) : std::nullopt;
  menu = found ? std::move(*found) : ui::Menu();
  if (menu.GetItemCount() == 0 || menu.GetSubMenu(0) == nullptr) {
    menu = ui::Menu();
    return false;
  }
  GetLocalizationManager().LocalizeMenu(&menu);
  return true;
}
