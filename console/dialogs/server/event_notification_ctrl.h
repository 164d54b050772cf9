#pragma once

#include "console/dialogs/server/server_configuration_pane.h"

// Which events a backup server reports (all of them, and errors: a fixed "Yes", never
// translated) and the e-mail parameters of its notification rule: recipient, sender, SMTP host
// and port as the rule's e-mail plug-in holds them. The e-mail rows are filled only while the
// backup server is connected and has a rule with an action and a plug-in; otherwise they keep
// what they showed. No links.
class EventNotificationCtrl : public ServerConfigurationPane {
 public:
  static constexpr int kControlId = 4026;
  static constexpr char kReported[] = "Yes";

 protected:
  void AddLayout() override;
  void Fill(const SnapinItem& serverItem) override;
};
