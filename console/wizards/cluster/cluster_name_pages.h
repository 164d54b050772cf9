#pragma once

#include <string>

#include "console/wizards/cluster/cluster_wizard_page.h"

// What the cluster creation wizard's pages keep in their sheet: the name of the new cluster
// and whether a server is to be added to it next. UI thread.
class IClusterCreationChoices {
 public:
  virtual ~IClusterCreationChoices() = default;
  virtual void SetClusterName(const std::string& name) = 0;
  virtual std::string GetClusterName() const = 0;
  virtual bool GetAddServer() const = 0;
  virtual void SetAddServer(bool addServer) = 0;
};

// Page 1: the name of the new cluster, which no cluster of the console may have yet (the
// comparison heeds letter case). The name is kept as typed. UI thread.
class WizardPageClusterCommonParameters : public ClusterWizardPage {
 public:
  static constexpr char kFirstName[] = "Cluster1";

  WizardPageClusterCommonParameters();
  void SetController(IClusterCreationChoices* choices) { choices_ = choices; }
  bool OnSetActive() override;
  int OnWizardNext() override;

 protected:
  bool OnInitDialog() override;

 private:
  IClusterCreationChoices* choices_ = nullptr;
};

// Page 2: add a server to the cluster at once (first choice) or keep it empty; the Finish
// button names what happens next. UI thread.
class WizardCreateClusterFinishPage : public ClusterWizardPage {
 public:
  WizardCreateClusterFinishPage();
  void SetController(IClusterCreationChoices* choices) { choices_ = choices; }
  bool OnSetActive() override;
  bool OnWizardFinish() override;
  // 0: add a server; 1: keep the cluster empty.
  int GetSelectedIndex() const;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  IClusterCreationChoices* choices_ = nullptr;
};
