#include "console/shell/console_images.h"

#include "platform/ui/images/image_manager.h"

namespace {

constexpr ui::ThemeIconName kThemeIcons[] = {
    {327, "view-refresh"},           // refresh
    {328, "help-contents"},          // help
    {329, "help-about"},             // about
    {340, "application-exit"},       // exit
    {402, "application-exit"},       // exit from the tray
    {401, "window"},                 // show the console
    {343, "network-connect"},        // connect to a server
    {344, "network-disconnect"},     // disconnect from a server
    {345, "list-add"},               // add servers
    {346, "list-remove"},            // remove a server
    {33927, "document-new"},         // add a target or device
    {347, "go-jump"},                // go to a target or snapshot
    {348, "edit-delete"},            // remove a target, delete a snapshot
    {349, "edit-delete"},            // force-remove a target
    {396, "edit-delete"},            // remove a device
    {397, "edit-delete"},            // force-remove a device
    {336, "list-add"},               // add an access rule
    {337, "document-edit"},          // change an access rule
    {338, "list-remove"},            // remove an access rule
    {339, "view-sort"},              // reorder the access rules
    {355, "list-add-user"},          // add a permission or target group
    {356, "list-remove-user"},       // remove a permission or group
    {357, "user-properties"},        // edit a permission or group
    {33687, "user-group-properties"},  // group manager
    {33959, "user-group-properties"},  // server group manager
    {34099, "preferences-desktop-locale"},  // language
    {34106, "configure"},            // toolbar options
};

}  // namespace

std::span<const ui::ThemeIconName> ConsoleThemeIcons() { return kThemeIcons; }

void UseConsoleThemeIcons() { ui::ResourceIcons().UseThemeNames(kThemeIcons); }
