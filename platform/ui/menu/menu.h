#pragma once

// Menus: items in order, each a command (id, caption, enabled and checked states), a separator
// or a sub-menu, as menu templates describe them and as the console's translation pass walks
// them (by position and by command id).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// A menu and its sub-menus (owned; copying copies them). Not tied to a thread; show it with
// PopupMenu.
class Menu {
 public:
  // The id a sub-menu item answers in GetItemId, as the platform answers it.
  static constexpr int kSubMenuId = -1;

  Menu() = default;
  Menu(const Menu& other);
  Menu& operator=(const Menu& other);
  Menu(Menu&&) noexcept = default;
  Menu& operator=(Menu&&) noexcept = default;
  ~Menu() = default;

  void AppendCommand(int id, std::string_view caption, bool enabled = true, bool checked = false);
  void AppendSeparator();
  // Appends a sub-menu item and returns its (empty) sub-menu.
  Menu& AppendSubMenu(std::string_view caption);
  bool RemoveAt(int position);
  // Removes the first command with `id` (searching sub-menus, in order); false when there is
  // none.
  bool RemoveById(int id);

  int GetItemCount() const;
  // The command id at a position: 0 for a separator, kSubMenuId for a sub-menu, -2 for a bad
  // position.
  int GetItemId(int position) const;
  bool IsSeparator(int position) const;
  // The sub-menu at a position, or null.
  Menu* GetSubMenu(int position);
  const Menu* GetSubMenu(int position) const;

  // Captions by position (sub-menu items included), or by command id (searching sub-menus,
  // first match in order). Setters answer false when there is no such item.
  std::string GetCaption(int position) const;
  bool SetCaption(int position, std::string_view caption);
  std::string GetCaptionById(int id) const;
  bool SetCaptionById(int id, std::string_view caption);
  // The status prompt of an item: its first line is the status-bar description and its second
  // the tool tip; a prompt without a newline is both. Empty by default.
  std::string GetPrompt(int position) const;
  bool SetPrompt(int position, std::string_view prompt);
  // Gives the item at a position another id; a sub-menu item with an id of its own shows that
  // command's icon (and still opens its sub-menu). False for a bad position or a separator.
  bool SetItemId(int position, int id);

  // States of commands by id (searching sub-menus); false when there is no such command.
  bool EnableById(int id, bool enabled);
  bool CheckById(int id, bool checked);
  bool IsEnabledById(int id) const;
  bool IsCheckedById(int id) const;

  // Every command id in the menu and its sub-menus, in order.
  std::vector<int> CommandIds() const;

 private:
  struct Item {
    int id = 0;  // 0: separator
    std::string caption;
    std::string prompt;
    bool enabled = true;
    bool checked = false;
    std::unique_ptr<Menu> sub_menu;
  };
  Item* FindCommand(int id);
  const Item* FindCommand(int id) const;
  std::vector<Item> items_;
};

// The caption that shows `text` as it stands. Captions mark their mnemonic with "&" and show
// "&&" as one "&": a name from outside (a server group's) has every "&" doubled.
std::string CaptionOfText(std::string_view text);

}  // namespace ui
