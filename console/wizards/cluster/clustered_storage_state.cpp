#include "console/wizards/cluster/clustered_storage_state.h"

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/cluster/storage_paths.h"
#include "platform/ui/app/ui_thread.h"

void ClusteredStorageState::SetStorageName(const std::string& name) { storageName_ = StorageNameOf(name); }

void ClusteredStorageState::AddServer(const SharedPtr<Connection>& server) {
  if (server.Get() == nullptr) return;
  for (const SharedPtr<Connection>& known : servers_) {
    if (known->GetHostID().IsEqual(server->GetHostID())) return;
  }
  servers_.push_back(server);
}

void ClusteredStorageState::AddResult(const SharedPtr<Connection>& server, const std::string& targetName) {
  results_.push_back({server, targetName});
}

bool ClusteredStorageState::GetResult(int index, SharedPtr<Connection>* server, std::string* targetName) const {
  if (static_cast<unsigned>(index) >= results_.size()) return false;
  if (server != nullptr) *server = results_[index].server;
  if (targetName != nullptr) *targetName = results_[index].targetName;
  return true;
}

bool ClusteredStorageState::RequestNetworkInterfaces(const SharedPtr<Connection>& server,
                                                     const InterfaceMap& interfaces) {
  ConsoleFrontController* controller = GetFrontController();
  if (server.Get() == nullptr || interfaces.Get() == nullptr) return false;
  // A server answers over one of its interfaces at least: none at all means the list was not
  // read (the exchange failed, or the server refused it).
  if (controller != nullptr && controller->GetHostNetworkInterfaces(server->GetHostID(), nullptr, *interfaces) &&
      !interfaces->empty()) {
    return true;
  }
  const std::string text = "Failed request interfaces from " + server->GetHostID().GetValueText();
  // The creation's worker asks too: the box belongs to the UI thread, which serves the call
  // from the creation dialog's modal loop.
  ui::InvokeOnUiThread([&text] { GetNotificationManager().ShowError("", text, nullptr); });
  return false;
}

std::string ClusteredStorageState::BuildChannelList(const std::string& prefix, const SharedPtr<Cluster>& cluster,
                                                    const InterfaceMap& interfaces) const {
  return ::BuildChannelList(prefix, cluster, interfaces);
}
