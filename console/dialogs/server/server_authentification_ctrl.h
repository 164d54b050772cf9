#pragma once

#include "console/dialogs/server/server_configuration_pane.h"

// The user name with which the console logs in to a backup server, and the password as five
// asterisks whatever is stored (also nothing): the password is never shown. Its link (6)
// changes the console's login.
class ServerAuthentificationCtrl : public ServerConfigurationPane {
 public:
  static constexpr int kControlId = 4026;
  static constexpr unsigned kModifyLogin = 6;
  static constexpr char kMaskedPassword[] = "*****";

 protected:
  void AddLayout() override;
  void Fill(const SnapinItem& serverItem) override;
};
