#pragma once

#include <string>

#include "console/wizards/coded/add_server/add_server_page.h"

struct HostLoginData;

// Page 2, for a server that refused the default login: the kind of login (default credentials,
// basic, anonymous, CHAP with its mutual part) and its credentials. Next tests them on a
// channel of its own, stores them as the connection's saved login and authentication (so a
// CHAP secret travels only in a CHAP login), connects, and admits the server as the address
// page does; with a cluster that has nodes the wizard then closes at once. UI thread.
class WizardPageAuthSettings : public AddServerPage {
 public:
  enum class Kind { kNone, kDefault, kBasic, kAnonymous, kChap };

  WizardPageAuthSettings();
  bool OnSetActive() override;
  int OnWizardNext() override;
  Kind SelectedKind() const;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void OnAuthTypeSelChange();
  void OnMutualChapClicked();
  void FitGroupBelow(int id);
  HostLoginData LoginOfKind(Kind kind) const;
};
