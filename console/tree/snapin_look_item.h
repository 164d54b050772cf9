#pragma once

// A tree item of a fixed look: its kind, list and tree icons, context-menu resource and caption
// key never change. The clusters and the backup branches are made of them. UI thread.

#include "console/controller/snapin_item.h"

namespace ui {
class Menu;
}

class SnapinLookItem : public SnapinItem {
 public:
  struct Look {
    int kind;
    int listIcon;
    int treeIcon;
    // The context menu's resource; 0: an empty popup, which shows no menu.
    int menu;
    // The caption's message key; null: the class names the item itself.
    const char* captionKey;
  };

  explicit SnapinLookItem(const Look& look);

  int GetImage(ui::Image& icon) const override;
  int GetTreeImage(ui::Image& icon) const override;
  // The caption key's translation; nothing for a class that names its item itself.
  void Localize(int) override;
  // The menu resource, translated, with the class's state rule applied (AdjustMenu). False, the
  // menu holding one empty popup, for a class without a menu or a menu the console lacks.
  bool FillContextMenu(ui::Menu& menu, int mode) override;

 protected:
  // The class's changes to its loaded, translated popup.
  virtual void AdjustMenu(ui::Menu& popup) const { (void)popup; }
  const Look& look() const { return look_; }

 private:
  Look look_;
};
