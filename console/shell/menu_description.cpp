/*
 * Builds the main menu's description tree from message keys; nothing is translated here. Add
 * appends an entry and returns it, so a popup is filled by calling Add on the reference its own
 * Add returned. The order of the calls is the order of the entries, and position is what ties an
 * entry to the menu bar, so an entry added, removed or moved here needs the same change there.
 */
#include "console/shell/menu_description.h"

// The children are held through shared pointers, so the returned reference stays valid when the
// vector grows: `file` below still refers to its entry after root has taken five more children.
MenuItemDescription& MenuItemDescription::Add(std::string caption, std::string description, std::string tooltip) {
  auto child = std::make_shared<MenuItemDescription>();
  child->captionKey = std::move(caption);
  child->descriptionKey = std::move(description);
  child->tooltipKey = std::move(tooltip);
  children.push_back(child);
  return *child;
}

// Appends to whatever `root` already holds and clears nothing, so it must get an empty root; a
// second call on the same one would double the menu.
void BuildMenuDescription(MenuItemDescription& root) {
  // The top-level entries pass an empty description and put their key in the tooltip.
  MenuItemDescription& file = root.Add("IDS_MENU_FILE", "", "IDS_MENU_FILE");
  file.Add("IDS_MENU_EXIT", "IDS_MENU_EXIT_DESCRIPTION", "IDS_MENU_EXIT");

  MenuItemDescription& host = root.Add("IDS_MENU_HOST", "", "IDS_MENU_HOST");
  host.Add("IDS_MENU_HOST_ADD", "IDS_HOST_ADDHOST_PROMPT");
  host.Add("IDS_MENU_HOST_REMOVE", "IDS_HOST_REMOVEHOST_PROMPT");
  host.Add("IDS_MENU_HOST_CONNECT", "IDS_HOST_CONNECTHOST_PROMPT");
  host.Add("IDS_MENU_HOST_DISCONNECT", "IDS_HOST_DISCONNECT_PROMPT");
  host.Add("IDS_MENU_HOST_GROUP_MANAGER", "IDS_MENU_HOST_GROUP_MANAGER");
  // Two levels of popup hang under this entry. Counting from 0, it is child 5 of Host, its client
  // popup is child 0 and the server popup child 1, so the client authentication command sits at 1,
  // 5, 0, 1 from the root.
  MenuItemDescription& interface = host.Add("IDS_MENU_HOST_CONFIG_INTERFACE");
  MenuItemDescription& client = interface.Add("IDS_MENU_HOST_CONFIG_INTERFACE_CLIENT");
  client.Add("IDS_MENU_HOST_CONFIG_INTERFACE_CLIENT_LOCATION", "IDS_CLIENTSIDE_LOCATION_PROMPT");
  client.Add("IDS_MENU_HOST_CONFIG_INTERFACE_CLIENT_AUTH", "IDS_CLIENTSIDE_AUTHENTICATION_PROMPT");
  MenuItemDescription& server = interface.Add("IDS_MENU_HOST_CONFIG_INTERFACE_SERVER");
  server.Add("IDS_MENU_HOST_CONFIG_INTERFACE_SERVER_BINDING", "IDS_SERVERSIDE_BINDINGINTERFACE_PROMPT");
  server.Add("IDS_MENU_HOST_CONFIG_INTERFACE_SERVER_AUTH", "IDS_SERVERSIDE_AUTHENTICATION_PROMPT");

  MenuItemDescription& target = root.Add("IDS_MENU_TARGET", "", "IDS_MENU_TARGET");
  target.Add("IDS_MENU_EMPTY_TARGET_ADD", "IDS_TARGET_ADD_EMPTY_TARGET_PROMPT");
  target.Add("IDS_MENU_TARGET_REMOVE", "IDS_TARGET_REMOVETARGET_PROMPT");
  target.Add("IDS_MENU_TARGET_ADD", "IDS_TARGET_ADDTARGET_PROMPT");
  target.Add("IDS_MENU_DEVICE_REMOVE", "IDS_MENU_DEVICE_REMOVE_PROMPT");
  target.Add("IDS_MENU_GROUP_MANAGER", "IDS_MENU_GROUP_MANAGER_PROMPT");
  target.Add("IDS_MENU_TARGET_REFRESH", "IDS_TARGET_REFRESH_PROMPT");

  // The partner manager's entry exists only with the partner's resource library, which this
  // console never has; the menu bar leaves its command out alike.
  MenuItemDescription& tools = root.Add("IDS_MENU_TOOLS", "", "IDS_MENU_TOOLS_PROMPT");
  tools.Add("IDS_MENU_RUN_QUORVEL", "IDS_MENU_RUN_QUORVEL_PROMPT");
  tools.Add("IDS_CTX_MENU_BRINDLEMOOR", "IDS_CTX_MENU_BRINDLEMOOR_DESC");
  tools.Add("IDS_CTX_MENU_PELLUCOR", "IDS_CTX_MENU_PELLUCOR_DESC");

  MenuItemDescription& options = root.Add("IDS_MENU_OPTIONS", "", "IDS_MENU_OPTIONS");
  options.Add("IDS_MENU_LANGUAGE");
  options.Add("IDS_MENU_TOOLBAR_OPTION_CAPTION");
  options.Add("IDS_MENU_STARTUP", "IDS_MENU_STARTU_DESCRIPTION");
  // The one popup here that also has a description key.
  MenuItemDescription& debug = options.Add("IDS_MENU_DEBUG_OPTIONS", "IDS_MENU_DEBUG_OPTIONS_DESC");
  debug.Add("IDS_MENU_ENABLE_DEBUG_LOGGING", "IDS_MENU_ENABLE_DEBUG_LOGGING_DESCRIPTION");
  debug.Add("IDS_MENU_ALLOW_REP_MANAGER_FOR_RAM", "IDS_MENU_ALLOW_REP_MANAGER_FOR_RAM_DESC");

  MenuItemDescription& help = root.Add("IDS_MENU_HELP", "", "IDS_MENU_HELP");
  // The prompt goes in as the tooltip and the description stays empty, unlike the About entry
  // below.
  help.Add("IDS_MENU_HELP_TOPICS", "", "IDS_HELP_TOPICS_PROMPT");
  help.Add("IDS_MENU_ABOUT", "IDS_MENU_ABOUT_DESCRIPTION", "IDS_MENU_ABOUT");
}
