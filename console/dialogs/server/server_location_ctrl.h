#pragma once

#include "console/dialogs/server/server_configuration_pane.h"

// Where the console reaches a backup server: its host and port. The location's link (1) is
// offered only while the backup server is not connected, as the location can change only then.
// The identity is the backup server's, or the item's own when it has none.
class ServerLocationCtrl : public ServerConfigurationPane {
 public:
  static constexpr int kControlId = 4026;
  static constexpr unsigned kModifyLocation = 1;

 protected:
  void AddLayout() override;
  void Fill(const SnapinItem& serverItem) override;
};
