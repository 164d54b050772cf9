#pragma once

#include <string>

class HostID;

// The remote image-file browser as the controller opens it (BrowseServerImage): a dialog of the
// console's image browser, above the controller, which the application installs
// (ConsoleFrontController::SetServerImageBrowser). Without it nothing is browsed and no path is
// chosen. UI thread.
class IServerImageBrowser {
 public:
  virtual ~IServerImageBrowser() = default;
  // Lets the user choose a folder or image file of `server`'s image-file plug-in, browsed on
  // `channel`; the chosen path in the console's browser form ("My Computer\D\Storage"), empty
  // when the user chose nothing.
  virtual std::string BrowseServerImage(const HostID& server, unsigned channel) = 0;
};
