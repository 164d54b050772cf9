#include "console/wizards/coded/add_server_to_cluster.h"

#include "platform/ui/window/messages.h"
#include "platform/ui/wizard/sheet_constants.h"

AddServerToCluster::AddServerToCluster() : CLVPropertySheet("", nullptr, 0) {
  SetHeaderFlags(header_flags() | ui::psh::kWizard | ui::psh::kAeroWizard | ui::psh::kPropTitle);
  AddServerPage* pages[] = {&selectCluster_, &hostAddress_, &authSettings_, &networks_, &finish_};
  for (AddServerPage* page : pages) {
    page->SetState(this);
    AddPage(page);
  }
}

void AddServerToCluster::SetNetworks(const std::string& sync, const std::string& heartbeat) {
  syncNetworks_ = sync;
  heartbeatNetworks_ = heartbeat;
}

bool AddServerToCluster::IsClusterEmpty() const {
  return cluster_.Get() != nullptr && cluster_->GetNodeCount() == 0;
}

void AddServerToCluster::CloseAsCancelled() { EndDialog(ui::id::kCancel); }

int AddServerToCluster::DoModal() {
  SetStartPage(GetStartPage());
  const int result = CLVPropertySheet::DoModal();
  return result == ui::sheet_id::kWizardFinish || result == ui::id::kOk ? ui::id::kOk : ui::id::kCancel;
}
