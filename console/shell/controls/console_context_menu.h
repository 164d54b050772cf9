#pragma once

// The entries that a device's plug-in registers for the device's context menu: captions,
// command ids, icons, enabled and visible flags and sub-entries, kept in the order registered.
// The device item turns them into menu entries (AppendContextMenuEntries) and the context-action
// pane asks them for an entry's icon (FindContextMenuItem).

#include <memory>
#include <string>
#include <vector>

#include "console/plugins/menus/context_menu_registrator.h"
#include "platform/ui/images/image.h"

namespace ui {
class Menu;
}

class ConsoleContextMenuItem;
using ConsoleContextMenuItems = std::vector<std::shared_ptr<ConsoleContextMenuItem>>;

// One registered entry; its sub-entries start as an empty list. Entries are shared: they outlive
// the menu when a caller keeps them.
class ConsoleContextMenuItem {
 public:
  ConsoleContextMenuItem(std::string caption, int commandId, ui::Image icon, bool enabled, bool visible);
  virtual ~ConsoleContextMenuItem() = default;

  const std::string& GetCaption() const { return caption_; }
  int GetCommandId() const { return commandId_; }
  // A null picture when the plug-in gave none.
  const ui::Image& GetIcon() const { return icon_; }
  bool IsEnabled() const { return enabled_; }
  bool IsVisible() const { return visible_; }
  const std::shared_ptr<ConsoleContextMenuItems>& GetSubItems() const { return subItems_; }

 private:
  bool enabled_;
  bool visible_;
  ui::Image icon_;
  std::string caption_;
  int commandId_;
  std::shared_ptr<ConsoleContextMenuItems> subItems_;
};

// Lives while one menu is built or one entry looked up. UI thread. A plug-in registers through
// the registrator interface: each entry it adds returns a registrator whose entries become
// sub-entries under the entry's command id (RegisterSubItem).
class ConsoleContextMenu : public IContextMenuRegistrator {
 public:
  ConsoleContextMenu();
  ~ConsoleContextMenu() override;
  ConsoleContextMenu(const ConsoleContextMenu&) = delete;
  ConsoleContextMenu& operator=(const ConsoleContextMenu&) = delete;

  // Appends a top-level entry.
  void RegisterItem(const std::string& caption, int commandId, const ui::Image* icon, bool enabled,
                    bool visible);
  // Gives every top-level entry of command id `parentId` its own copy of a new sub-entry; a
  // parent id that no entry has registers nothing. Returns the number of top-level entries.
  int RegisterSubItem(int parentId, const std::string& caption, int commandId, const ui::Image* icon,
                      bool enabled, bool visible);
  void SetMenuTitle(const std::string& title) { title_ = title; }

  int GetItemCount() const { return static_cast<int>(items_.size()); }
  // `index` must lie within the entries.
  const std::shared_ptr<ConsoleContextMenuItem>& GetItem(int index) const { return items_.at(index); }
  const std::string& GetMenuTitle() const { return title_; }

  IContextMenuRegistrator* AddItem(const std::string& caption, int commandId, const ui::Image& icon,
                                   bool enabled, bool visible) override;

 private:
  class SubItems;
  ConsoleContextMenuItems items_;
  std::vector<std::unique_ptr<SubItems>> subRegistrators_;
  std::string title_;
};

// Appends the entries to `popup` as the device item's menu shows them: nothing without entries,
// else a separator, then for each entry in order: one with sub-entries as a sub-menu under its
// caption (the sub-entries' captions, command ids and states), any other visible one as a
// command (greyed when disabled); an invisible entry without sub-entries, and a disabled one
// whose caption a command of `popup` already has (the console's own Remove Device), are left
// out.
void AppendContextMenuEntries(const ConsoleContextMenu& entries, ui::Menu& popup);

// The first top-level entry of `commandId` (sub-entries are not searched), or null.
std::shared_ptr<ConsoleContextMenuItem> FindContextMenuItem(const ConsoleContextMenu& entries, int commandId);
