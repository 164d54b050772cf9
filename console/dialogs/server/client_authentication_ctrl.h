#pragma once

#include <string>

#include "console/dialogs/server/server_configuration_pane.h"

// How the console reaches and logs in to a server: its host and port, the kind of login with the
// CHAP names, and whether the console connects to it at start-up. The links of the location (11)
// and authentication (12) groups are offered only while the server is not connected; the
// auto-connection link (13) reads Disable or Enable. No secret is shown.
class ClientAuthenticationCtrl : public ServerConfigurationPane {
 public:
  static constexpr int kControlId = 2018;
  static constexpr unsigned kModifyLocation = 11;
  static constexpr unsigned kModifyAuthentication = 12;
  static constexpr unsigned kSwitchAutoConnection = 13;

 protected:
  void AddLayout() override;
  void TranslateTexts() override;
  void Fill(const SnapinItem& serverItem) override;

 private:
  AuthenticationKindTexts kinds_;
  std::string enabled_, disabled_, enable_, disable_;
};
