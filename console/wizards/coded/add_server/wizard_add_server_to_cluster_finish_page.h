#pragma once

#include "console/wizards/coded/add_server/add_server_page.h"

// Page 4: the server is a node of the cluster; the user chooses to add another server to the
// same cluster (the finish button then reads "Add Server") or to finish. UI thread.
class WizardAddServerToClusterFinishPage : public AddServerPage {
 public:
  // The radio group's values.
  static constexpr int kChoiceAddAnother = 0;
  static constexpr int kChoiceFinish = 1;

  WizardAddServerToClusterFinishPage();
  bool OnSetActive() override;
  bool OnWizardFinish() override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  int Choice() const;
  void ShowFinishCaption();
  void OnNextStepClicked();
};
