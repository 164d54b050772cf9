#pragma once

#include "console/controller/server_image_browser.h"

// The controller's image-file browser: COpenImageDialog for the server's image-file plug-in
// ("Vorlanset", browse settings 0 and 10) over the active window. The application installs it.
// UI thread.
class ServerImageBrowser : public IServerImageBrowser {
 public:
  std::string BrowseServerImage(const HostID& server, unsigned channel) override;
};
