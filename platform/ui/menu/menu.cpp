/*
 * Keeps a menu as an ordered list of items: commands, separators, and submenus that own a nested
 * Menu. Calls by position work on this level alone, while calls by id search the nested menus too,
 * depth first, and stop at the first match. Id 0 marks a separator and kSubMenuId a submenu entry,
 * so a search for either finds nothing.
 */
#include "platform/ui/menu/menu.h"

namespace ui {

Menu::Menu(const Menu& other) { *this = other; }

// Makes a deep copy: each submenu is cloned through the copy constructor, which comes back here
// for the next level. Fields are copied one by one because the owning pointer cannot be copied, so
// a new field of Item must be added here too.
Menu& Menu::operator=(const Menu& other) {
  // Without this test, clearing the items would empty the source as well.
  if (this == &other) return *this;
  items_.clear();
  for (const Item& item : other.items_) {
    Item copy;
    copy.id = item.id;
    copy.caption = item.caption;
    copy.prompt = item.prompt;
    copy.enabled = item.enabled;
    copy.checked = item.checked;
    if (item.sub_menu) copy.sub_menu = std::make_unique<Menu>(*item.sub_menu);
    items_.push_back(std::move(copy));
  }
  return *this;
}

void Menu::AppendCommand(int id, std::string_view caption, bool enabled, bool checked) {
  Item item;
  item.id = id;
  item.caption = std::string(caption);
  item.enabled = enabled;
  item.checked = checked;
  items_.push_back(std::move(item));
}

void Menu::AppendSeparator() { items_.push_back(Item{}); }

Menu& Menu::AppendSubMenu(std::string_view caption) {
  Item item;
  item.id = kSubMenuId;
  item.caption = std::string(caption);
  item.sub_menu = std::make_unique<Menu>();
  items_.push_back(std::move(item));
  // The submenu lives on the heap, so this reference survives later appends to the parent. It ends
  // when the entry is removed or the parent is assigned to or destroyed.
  return *items_.back().sub_menu;
}

bool Menu::RemoveAt(int position) {
  if (position < 0 || position >= GetItemCount()) return false;
  items_.erase(items_.begin() + position);
  return true;
}

bool Menu::RemoveById(int id) {
  if (id == 0 || id == kSubMenuId) return false;
  for (auto item = items_.begin(); item != items_.end(); ++item) {
    if (item->id == id) {
      // Erasing invalidates the iterator, so the function returns at once and removes one item at
      // most.
      items_.erase(item);
      return true;
    }
    if (item->sub_menu && item->sub_menu->RemoveById(id)) return true;
  }
  return false;
}

int Menu::GetItemCount() const { return static_cast<int>(items_.size()); }

int Menu::GetItemId(int position) const {
  // A bad position gives -2 rather than 0, so IsSeparator answers false for it.
  if (position < 0 || position >= GetItemCount()) return -2;
  return items_[position].id;
}

bool Menu::IsSeparator(int position) const { return GetItemId(position) == 0; }

Menu* Menu::GetSubMenu(int position) {
  if (position < 0 || position >= GetItemCount()) return nullptr;
  return items_[position].sub_menu.get();
}

const Menu* Menu::GetSubMenu(int position) const {
  if (position < 0 || position >= GetItemCount()) return nullptr;
  return items_[position].sub_menu.get();
}

std::string Menu::GetCaption(int position) const {
  if (position < 0 || position >= GetItemCount()) return {};
  return items_[position].caption;
}

bool Menu::SetCaption(int position, std::string_view caption) {
  if (position < 0 || position >= GetItemCount() || IsSeparator(position)) return false;
  items_[position].caption = std::string(caption);
  return true;
}

std::string Menu::GetPrompt(int position) const {
  if (position < 0 || position >= GetItemCount()) return {};
  return items_[position].prompt;
}

bool Menu::SetPrompt(int position, std::string_view prompt) {
  if (position < 0 || position >= GetItemCount() || IsSeparator(position)) return false;
  items_[position].prompt = std::string(prompt);
  return true;
}

bool Menu::SetItemId(int position, int id) {
  // Id 0 is refused because it would turn the item into a separator.
  if (position < 0 || position >= GetItemCount() || IsSeparator(position) || id == 0) return false;
  items_[position].id = id;
  return true;
}

Menu::Item* Menu::FindCommand(int id) {
  // Shares the search of the const overload; casting const away is fine because this menu is not
  // const here.
  return const_cast<Item*>(static_cast<const Menu*>(this)->FindCommand(id));
}

const Menu::Item* Menu::FindCommand(int id) const {
  if (id == 0 || id == kSubMenuId) return nullptr;
  for (const Item& item : items_) {
    // The pointer leads into the item list, so use it before items are added or removed.
    if (item.id == id) return &item;
    if (item.sub_menu) {
      if (const Item* found = item.sub_menu->FindCommand(id)) return found;
    }
  }
  return nullptr;
}

std::string Menu::GetCaptionById(int id) const {
  const Item* item = FindCommand(id);
  return item == nullptr ? std::string() : item->caption;
}

bool Menu::SetCaptionById(int id, std::string_view caption) {
  Item* item = FindCommand(id);
  if (item == nullptr) return false;
  item->caption = std::string(caption);
  return true;
}

bool Menu::EnableById(int id, bool enabled) {
  Item* item = FindCommand(id);
  if (item == nullptr) return false;
  item->enabled = enabled;
  return true;
}

bool Menu::CheckById(int id, bool checked) {
  Item* item = FindCommand(id);
  if (item == nullptr) return false;
  item->checked = checked;
  return true;
}

bool Menu::IsEnabledById(int id) const {
  const Item* item = FindCommand(id);
  // An id that is not found reads as disabled, the same as a command that is switched off.
  return item != nullptr && item->enabled;
}

bool Menu::IsCheckedById(int id) const {
  const Item* item = FindCommand(id);
  return item != nullptr && item->checked;
}

std::vector<int> Menu::CommandIds() const {
  std::vector<int> ids;
  for (const Item& item : items_) {
    if (item.sub_menu) {
      // The ids of a submenu take the place of its entry, whose own id is left out, so the list
      // follows the order of display.
      const std::vector<int> inner = item.sub_menu->CommandIds();
      ids.insert(ids.end(), inner.begin(), inner.end());
    } else if (item.id != 0) {
      ids.push_back(item.id);
    }
  }
  return ids;
}

std::string CaptionOfText(std::string_view text) {
  std::string caption;
  for (char c : text) {
    // Menus take a single "&" as the mark of a shortcut letter, so it is doubled to show as
    // itself: "Save & Exit" becomes "Save && Exit".
    if (c == '&') caption.push_back('&');
    caption.push_back(c);
  }
  return caption;
}

}  // namespace ui
