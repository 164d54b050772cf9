#pragma once

#include <string>

#include "console/controller/cluster_wizards.h"
#include "console/wizards/cluster/cluster_name_pages.h"
#include "console/wizards/coded/bases/clv_property_sheet.h"

// The cluster creation wizard: the user names a new cluster and chooses whether to add a
// server to it next. It talks to no server; the controller makes the cluster from the name
// after a Finish. The skinning of new windows is off for the wizard's life. UI thread.
class CreateTesselClusterWizard : public CLVPropertySheet,
                                  public ICreateClusterWizard,
                                  public IClusterCreationChoices {
 public:
  CreateTesselClusterWizard();
  ~CreateTesselClusterWizard() override;
  CreateTesselClusterWizard(const CreateTesselClusterWizard&) = delete;
  CreateTesselClusterWizard& operator=(const CreateTesselClusterWizard&) = delete;

  void SetClusterName(const std::string& name) override { name_ = name; }
  std::string GetClusterName() const override { return name_; }
  bool GetAddServer() const override { return addServer_; }
  void SetAddServer(bool addServer) override { addServer_ = addServer; }
  bool IsAddServerRequested() const override { return addServer_; }
  // ui::id::kOk when the user pressed Finish, else ui::id::kCancel.
  int DoModal() override;

  WizardPageClusterCommonParameters& NamePage() { return namePage_; }
  WizardCreateClusterFinishPage& FinishPage() { return finishPage_; }

 protected:
  // The caption's help button has nothing to show in this wizard.
  void OnHelpCommand() override {}

 private:
  WizardPageClusterCommonParameters namePage_;
  WizardCreateClusterFinishPage finishPage_;
  std::string name_;
  bool addServer_ = false;
};
