#pragma once

// How the tree items' tests read a menu.
#include <string>
#include <vector>

#include "platform/ui/menu/menu.h"

namespace tree_testing {

// The popup of a menu as "id:state" words: "+" enabled, "-" grayed; sub-menus in brackets
// with their entries indented; separators left out.
inline std::vector<std::string> Entries(const ui::Menu& popup) {
  std::vector<std::string> entries;
  for (int i = 0; i < popup.GetItemCount(); ++i) {
    const int id = popup.GetItemId(i);
    if (id == 0) continue;
    if (const ui::Menu* sub = popup.GetSubMenu(i)) {
      entries.push_back("[" + popup.GetCaption(i) + "]");
      for (const std::string& entry : Entries(*sub)) entries.push_back(" " + entry);
      continue;
    }
    entries.push_back(std::to_string(id) + (popup.IsEnabledById(id) ? "+" : "-"));
  }
  return entries;
}

}  // namespace tree_testing
