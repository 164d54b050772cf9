#pragma once

#include "console/dialogs/server/server_configuration_pane.h"

// The console's pop-up settings for a server's events: whether pop-ups show at all, and for
// information, warnings and errors (all "No" while pop-ups are off). No links.
class ServerEventPopUpConfig : public ServerConfigurationPane {
 public:
  static constexpr int kControlId = 2017;

 protected:
  void AddLayout() override;
  void Fill(const SnapinItem& serverItem) override;
};
