#pragma once

// The context menus of the tree items and of their pages' lists: menu resources whose captions
// are message keys, carried by the console and translated as they are loaded.

namespace ui {
class Menu;
}

// The menu resources of the servers part of the tree.
inline constexpr int kServerMenu = 181;
inline constexpr int kServersRootMenu = 182;
inline constexpr int kGroupMenu = 33360;

// Replaces `menu` by the menu resource `menuId`, translated (LocalizationManager::LocalizeMenu).
// False, with `menu` emptied, when the console carries no such menu or its first item opens no
// popup. UI thread.
bool LoadItemMenu(int menuId, ui::Menu& menu);
