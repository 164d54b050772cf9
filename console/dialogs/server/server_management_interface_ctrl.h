#pragma once

#include <string>

#include "console/dialogs/server/server_configuration_pane.h"

// The server's own management interface: the address and port it listens on and the login it
// demands (the basic login name, or the CHAP names). Its two links (1: the interface, 2: its
// authentication) are always offered. No password or secret is shown.
class ServerManagementInterfaceCtrl : public ServerConfigurationPane {
 public:
  static constexpr int kControlId = 2014;
  static constexpr unsigned kModifyInterface = 1;
  static constexpr unsigned kModifyAuthentication = 2;

 protected:
  void AddLayout() override;
  void TranslateTexts() override;
  void Fill(const SnapinItem& serverItem) override;

 private:
  AuthenticationKindTexts kinds_;
};
