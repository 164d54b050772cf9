#pragma once

#include "console/dialogs/server/server_configuration_pane.h"

// The server's advanced options as the console last read them: queue and buffer sizes, TCP
// keep-alive, the iSCSI session parameters, log rotation (the period in whole hours), the
// performance monitor (known only while connected; an appliance has none), the free-space
// monitor with its threshold while it is on, and the default storage pool folder. No links.
class ServerAdvancedConfigCtrl : public ServerConfigurationPane {
 public:
  static constexpr int kControlId = 2024;

 protected:
  void AddLayout() override;
  void Fill(const SnapinItem& serverItem) override;
};
