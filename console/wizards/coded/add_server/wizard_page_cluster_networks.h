#pragma once

#include <memory>
#include <string>

#include "console/wizards/coded/add_server/add_server_page.h"

class CInterfacesListReportControl;

// Page 3, for the first server of a cluster: the server's interfaces (loopback left out) with
// their networks, marked as carrying synchronisation and heartbeat, heartbeat only, or
// (unread) asynchronous traffic. Next records the marked networks as the cluster's network
// sets, replacing what an earlier pass recorded, and makes the server the cluster's node.
// The list is refilled from the server at every activation. UI thread.
class WizardPageClusterNetworks : public AddServerPage {
 public:
  WizardPageClusterNetworks();
  ~WizardPageClusterNetworks() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;

  void FillInterfaces();
  // The networks of the rows marked in the first and second columns, each once, joined by the
  // separator.
  void CollectNetworks(std::string& sync, std::string& heartbeat, const std::string& separator) const;
  CInterfacesListReportControl* GetList() const { return list_.get(); }

 protected:
  bool OnInitDialog() override;

 private:
  std::unique_ptr<CInterfacesListReportControl> list_;
};
