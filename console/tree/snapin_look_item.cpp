#include "console/tree/snapin_look_item.h"

#include "console/services/localization/localization_manager.h"
#include "console/tree/item_menus.h"
#include "platform/ui/images/image.h"
#include "platform/ui/menu/menu.h"

SnapinLookItem::SnapinLookItem(const Look& look) : SnapinItem(look.kind, {}, {}, {}), look_(look) {}

int SnapinLookItem::GetImage(ui::Image& icon) const {
  icon = ui::Image();
  return look_.listIcon;
}

int SnapinLookItem::GetTreeImage(ui::Image& icon) const {
  icon = ui::Image();
  return look_.treeIcon;
}

void SnapinLookItem::Localize(int) {
  if (look_.captionKey != nullptr) SetName(GetLocalizationManager().GetText(look_.captionKey));
}

bool SnapinLookItem::FillContextMenu(ui::Menu& menu, int) {
  if (look_.menu == 0 || !LoadItemMenu(look_.menu, menu)) {
    menu = ui::Menu();
    menu.AppendSubMenu("");
    return false;
  }
  AdjustMenu(*menu.GetSubMenu(0));
  return true;
}
