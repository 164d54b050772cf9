#include "console/dialogs/image_browser/server_image_browser.h"

#include "console/dialogs/image_browser/open_image_dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

std::string ServerImageBrowser::BrowseServerImage(const HostID& server, unsigned channel) {
  OpenImageDialogParameters parameters;
  parameters.server = server;
  parameters.pluginName = "Vorlanset";
  parameters.browseMode = 10;
  parameters.parent = ui::Window::GetActiveWindow();
  COpenImageDialog dialog(parameters);
  dialog.SetChannel(channel);
  if (dialog.DoModal() != ui::id::kOk) return {};
  return dialog.GetSelectedPath();
}
