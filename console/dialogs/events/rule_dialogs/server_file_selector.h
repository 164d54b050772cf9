#pragma once

#include "foundation/values/host_id/host_id.h"

namespace ui {
class PropertyItem;
}

// What the action page's row of a file on the server does with its browse button: it opens the
// console's remote image browser on the server's "Event Logs" folder and puts the chosen path
// into the row; a browser closed without OK changes nothing. UI thread.
class ServerFileSelector {
 public:
  static constexpr const char* kPluginName = "FileBrowser";
  static constexpr const char* kRootFolder = "Event Logs";
  static constexpr unsigned kFileIcon = 33358;

  explicit ServerFileSelector(const HostID& server) : server_(server) {}

  // Gives `row` its browse button, which runs Browse.
  void Attach(ui::PropertyItem& row) const;
  // Whether a path was chosen.
  bool Browse(ui::PropertyItem& row) const;

 private:
  HostID server_;
};
