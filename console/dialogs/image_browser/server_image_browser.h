#pragma once

#include "console/controller/server_image_browser.h"

// The controller's image-file browser: COpenImageDialog for the server's image-file plug-in
// ("Vorlanset", browse mode 10: folders of image folders with images) over the active window,
// on the caller's channel. The application installs it. UI thread.
class ServerImageBrowser : public IServerImageBrowser {
 public:
  std::string BrowseServerImage(const HostID& server, unsigned channel) override;
};
