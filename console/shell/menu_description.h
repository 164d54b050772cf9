#pragma once

#include <memory>
#include <string>
#include <vector>

// One entry of the main menu's description tree: the message keys of the entry's caption and
// of its status prompt, and the entries of its popup. The tree mirrors the menu bar entry for
// entry, separators left out, so that the localisation pass pairs them by position. Built once
// and never changed; UI thread.
struct MenuItemDescription {
  std::string captionKey;      // may be empty
  std::string descriptionKey;  // the status prompt and tool tip; may be empty
  std::string tooltipKey;      // kept with the entry; the localisation pass does not read it
  std::vector<std::shared_ptr<MenuItemDescription>> children;

  // Appends a child and returns it.
  MenuItemDescription& Add(std::string caption, std::string description = {}, std::string tooltip = {});
};

// Fills `root` with the menu bar's entries: File, Host, Target, Tools, Options and Help with
// their commands and popups.
void BuildMenuDescription(MenuItemDescription& root);
