/*
 * Builds the menu bar in code, fills in what is known only at run time, and then runs over the
 * finished tree to give nested popups their ids and entries their texts. Both passes use
 * PairEntries, which matches entries to description nodes purely by position, so the order of
 * entries here and in the descriptions has to agree. CompleteMenuBarPopup recognises popups by the
 * captions set in MakeMainMenu, so it has to run before LocalizeCommandBar replaces them.
 */
#include "console/shell/main_menu.h"

#include "console/services/localization/localization_manager.h"
#include "console/shell/menu_description.h"
#include "console/shell/command_table.h"
#include "console/shell/console_shell_commands.h"
#include "platform/ui/app/text_case.h"
#include "platform/ui/menu/menu.h"

namespace sc = shell_command;

// Each sub-menu is filled through the reference AppendSubMenu returns, and is finished before its
// parent gets another entry. Keep that order when adding entries, so that no reference is used
// after its parent has changed.
ui::Menu MakeMainMenu() {
  ui::Menu bar;
  ui::Menu& file = bar.AppendSubMenu("&File");
  file.AppendCommand(sc::kAppExit, "E&xit");

  ui::Menu& host = bar.AppendSubMenu("Host");
  host.AppendCommand(sc::kAddServer, "Add Server");
  host.AppendCommand(sc::kRemoveServer, "Remove Server");
  host.AppendSeparator();
  host.AppendCommand(sc::kConnectServer, "Connect");
  host.AppendCommand(sc::kDisconnectServer, "Disconnect");
  host.AppendSeparator();
  host.AppendCommand(sc::kServerGroups, "Host Groups Manager");
  host.AppendSeparator();
  ui::Menu& interface = host.AppendSubMenu("Interface");
  ui::Menu& client = interface.AppendSubMenu("Client Side");
  client.AppendCommand(sc::kClientLocation, "Location");
  client.AppendCommand(sc::kClientAuthentication, "Authentication");
  ui::Menu& server = interface.AppendSubMenu("Server Side");
  server.AppendCommand(sc::kServerBinding, "Binding Interface");
  server.AppendCommand(sc::kServerAuthentication, "Authentication");
  // Shares its caption with an entry of the Target menu, so CompleteMenuBarPopup finds it by id.
  // As the last entry of Host, it can go without shifting the nodes of the others.
  host.AppendCommand(sc::kHiddenHostEntry, "Add Device");

  ui::Menu& target = bar.AppendSubMenu("Target");
  target.AppendCommand(sc::kAddEmptyTarget, "Add Target");
  target.AppendCommand(sc::kRemoveTarget, "Remove Target");
  target.AppendCommand(sc::kAddDevice, "Add Device");
  target.AppendCommand(sc::kRemoveDevice, "Remove Device");
  target.AppendCommand(sc::kTargetGroups, "Target Groups Manager");
  target.AppendSeparator();
  target.AppendCommand(sc::kRefresh, "Refresh");

  // The partner manager's entry (34140) goes with the partner's resource library, which this
  // console never loads.
  ui::Menu& tools = bar.AppendSubMenu("Tools");
  tools.AppendCommand(sc::kApplianceBuilder, "Deploy");
  tools.AppendCommand(sc::kNasTool, "NAS Configuration");
  tools.AppendCommand(sc::kConverter, "Converter");

  ui::Menu& options = bar.AppendSubMenu("&Options");
  // Has to stay the first entry of Options, since CompleteMenuBarPopup fetches it as sub-menu 0.
  // It starts empty and is filled there.
  options.AppendSubMenu("Language");
  options.AppendSeparator();
  options.AppendCommand(sc::kToolbarSettings, "Toolbar Settings");
  options.AppendCommand(sc::kStartupSwitchMenu, "Run at System Startup");
  ui::Menu& debug = options.AppendSubMenu("Debug");
  debug.AppendCommand(sc::kDebugLogging, "Enable Debug Logging");
  debug.AppendCommand(sc::kReplicationManagerForRam, "Enable Replication Manager for RAM Device");

  ui::Menu& help = bar.AppendSubMenu("&Help");
  help.AppendCommand(sc::kHelpTopics, "Help Topics");
  help.AppendSeparator();
  help.AppendCommand(sc::kAbout, "&About");
  return bar;
}

void CompleteMenuBarPopup(ui::Menu& popup, const std::string& caption, const std::vector<std::string>& languageNames,
                          bool backupConsolePresent) {
  if (caption == "&Options") {
    // The old entries are removed before new ones are added, so completing the popup twice does
    // not list the languages twice.
    ui::Menu* languages = popup.GetSubMenu(0);
    if (languages == nullptr) return;
    while (languages->GetItemCount() > 0) languages->RemoveAt(0);
    // Both ends of the id range count: 33013 to 33025 gives 13. With 15 names, i stops at 12 and
    // the last two names get no entry.
    const int count = sc::kLastLanguage - sc::kFirstLanguage + 1;
    for (int i = 0; i < static_cast<int>(languageNames.size()) && i < count; ++i) {
      // The id's offset from kFirstLanguage is the language's index in the list, so reordering the
      // names changes which language a command stands for.
      languages->AppendCommand(sc::kFirstLanguage + i, languageNames[static_cast<size_t>(i)]);
    }
  } else if (caption == "Host" && !backupConsolePresent) {
    // Runs backwards because a removal moves the later entries down: after removing position 9,
    // positions 8 to 0 are still where the loop expects them.
    for (int i = popup.GetItemCount() - 1; i >= 0; --i) {
      if (popup.GetItemId(i) == sc::kHiddenHostEntry) popup.RemoveAt(i);
    }
  }
}

namespace {

using Nodes = std::vector<std::shared_ptr<MenuItemDescription>>;

// Walks the menu's entries with their nodes and calls `process` on each pair, depth first.
template <class Process>
bool PairEntries(ui::Menu& menu, const Nodes& nodes, bool nested, const Process& process) {
  // Counts nodes apart from positions, as separators have no node. In Host, positions 0 and 1 take
  // nodes 0 and 1, position 2 is a separator, and Connect at position 3 takes node 2.
  size_t node = 0;
  for (int position = 0; position < menu.GetItemCount(); ++position) {
    if (menu.IsSeparator(position)) continue;
    // Entries already processed keep their changes when the walk fails. Surplus nodes at the end
    // are no failure.
    if (node >= nodes.size()) return false;
    const MenuItemDescription& description = *nodes[node];
    process(menu, position, description, nested);
    ui::Menu* popup = menu.GetSubMenu(position);
    // A popup whose node has no children is processed itself but not entered, so its entries keep
    // their ids and captions. A failure inside a popup ends the whole walk.
    if (popup != nullptr && !description.children.empty() &&
        !PairEntries(*popup, description.children, true, process)) {
      return false;
    }
    ++node;
  }
  return true;
}

// An empty key gives an empty text without a lookup.
std::string TextOf(const LocalizationManager& texts, const std::string& key) {
  return key.empty() ? std::string() : texts.GetText(key);
}

}  // namespace

bool AssignNestedPopupIds(ui::Menu& menu, const Nodes& nodes, bool nested, const CommandTable& table) {
  return PairEntries(menu, nodes, nested,
                     [&](ui::Menu& into, int position, const MenuItemDescription& node, bool inner) {
                       // Entries that already have an id are skipped, so a repeated pass leaves
                       // earlier assignments alone.
                       if (!inner || into.GetItemId(position) != ui::Menu::kSubMenuId) return;
                       // Looks up the caption key, not the shown text, so the result does not
                       // depend on the language; 0 means no command was found.
                       if (const int command = table.CommandForCaption(node.captionKey); command != 0) {
                         into.SetItemId(position, command);
                       }
                     });
}

// Texts come from the nodes' keys and not from the present captions, so the pass can be repeated
// after a change of language.
bool LocalizeCommandBar(ui::Menu& menu, const Nodes& nodes, bool nested, const LocalizationManager& texts) {
  return PairEntries(menu, nodes, nested,
                     [&](ui::Menu& into, int position, const MenuItemDescription& node, bool inner) {
                       const std::string caption = TextOf(texts, node.captionKey);
                       // A text "Host" shows as "HOST" on the bar itself but stays "Host" inside a
                       // popup.
                       into.SetCaption(position, inner ? caption : ui::UpperCaseText(caption));
                       into.SetPrompt(position, TextOf(texts, node.descriptionKey));
                     });
}
