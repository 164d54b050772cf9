#pragma once

#include <string>

#include "console/dialogs/server/server_configuration_pane.h"

// Whether the console connects to a backup server at start-up. The switch (7) sits on the row
// itself and reads Disable or Enable; the page refuses it while no password is stored.
class ConsoleAdvancedConfigCtrl : public ServerConfigurationPane {
 public:
  static constexpr int kControlId = 4026;
  static constexpr unsigned kSwitchAutoConnection = 7;

 protected:
  void AddLayout() override;
  void TranslateTexts() override;
  void Fill(const SnapinItem& serverItem) override;

 private:
  std::string enabled_, disabled_, enable_, disable_;
};
