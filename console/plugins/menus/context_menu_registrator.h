#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Image;
class ImageManager;
class Menu;
}

// Where a plug-in puts the entries of a device's context menu: each entry with its caption,
// command id, icon, and whether it is enabled and shown; sub-entries go to the registrator an
// entry returns. Used on the user-interface thread while the menu is built.
class IContextMenuRegistrator {
 public:
  virtual ~IContextMenuRegistrator() = default;
  // Adds an entry and returns the registrator of its sub-entries (owned by this one).
  virtual IContextMenuRegistrator* AddItem(const std::string& caption, int commandId,
                                           const ui::Image& icon, bool enabled, bool visible) = 0;
};

// Builds a UI menu: a hidden entry is left out of the menu, an entry that receives sub-entries
// becomes a sub-menu (its own command then only reachable through them), and each entry's icon
// goes into `images` under its command id when both are given.
class MenuContextMenuRegistrator : public IContextMenuRegistrator {
 public:
  MenuContextMenuRegistrator(ui::Menu& menu, ui::ImageManager* images);
  ~MenuContextMenuRegistrator() override;
  MenuContextMenuRegistrator(const MenuContextMenuRegistrator&) = delete;
  MenuContextMenuRegistrator& operator=(const MenuContextMenuRegistrator&) = delete;

  IContextMenuRegistrator* AddItem(const std::string& caption, int commandId,
                                   const ui::Image& icon, bool enabled, bool visible) override;

 private:
  class Entry;
  ui::Menu& menu_;
  ui::ImageManager* images_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

// The pictures of the plug-ins' menu commands, by command id: plug-ins put their items' icons
// here as they load, and menus and command bars draw from it. User-interface thread.
ui::ImageManager& GetContextMenuImages();
