#pragma once

#include <memory>
#include <string>
#include <vector>

struct MenuItemDescription;
class CommandTable;
class LocalizationManager;
namespace ui {
class Menu;
}

// The main window's menu bar: menu resource 101 as the console carries it, the completion of
// its popups when it is loaded, and the passes that give its nested popups their command ids
// and its entries their captions and prompts in the current language. UI thread.

// Menu resource 101: File, Host, Target, Tools, Options and Help, with the resource's own
// captions (the localisation pass replaces them).
ui::Menu MakeMainMenu();

// Completes one top-level popup of the freshly loaded menu bar, found by its resource caption:
// "&Options" gets one entry per language in `languageNames`' order in its first sub-menu (the
// Language popup), with the commands 33013 and up; "Host" loses the entry 33800 ("Add Backup
// Host") unless the backup console is present (IsBackupConsolePresent). Other popups stay as
// they are. Only 13 languages have commands; further ones are left out.
void CompleteMenuBarPopup(ui::Menu& popup, const std::string& caption, const std::vector<std::string>& languageNames,
                          bool backupConsolePresent);

// The pairing walk: the menu's entries (separators skipped) are paired by position with
// `nodes`; a popup whose node has children is walked with them, nested. Both answer false when
// the menu has an entry without a node (the walk ends there).
//
// Gives every nested popup without an id (-1) the command of the row of `table` with an image
// whose caption key is its node's (the menu's popup keys have one such row each); a popup whose
// key has no such row keeps -1.
bool AssignNestedPopupIds(ui::Menu& menu, const std::vector<std::shared_ptr<MenuItemDescription>>& nodes,
                          bool nested, const CommandTable& table);
// Sets every entry's caption from its node's caption key (upper case at the top level) and its
// prompt from the node's description key; empty keys give empty texts.
bool LocalizeCommandBar(ui::Menu& menu, const std::vector<std::shared_ptr<MenuItemDescription>>& nodes,
                        bool nested, const LocalizationManager& texts);
