// The reaction to a lost control connection, always on the UI thread.
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/window_manager.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "foundation/sync/critical_section_owner.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/window/window.h"

namespace {

constexpr unsigned kApplianceChannel = 1000;
constexpr int kNotConnected = 1;
constexpr int kReconnectButton = 30;
constexpr int kPopupMs = 4000;

}  // namespace

void ConsoleFrontController::OnHostLoseConnection(const HostID& server, bool offerReconnect,
                                                  unsigned channel) {
  if (ui::IsUiThread()) {
    HandleLostConnection(server, offerReconnect, channel);
    return;
  }
  // Without an application (no main window) the report is dropped.
  ui::InvokeOnUiThread([&] { HandleLostConnection(server, offerReconnect, channel); });
}

void ConsoleFrontController::HandleLostConnection(const HostID& server, bool offerReconnect,
                                                  unsigned channel) {
  if (server.IsEmpty()) return;
  // A numbered channel goes quietly, also when its server's loss was reported before it.
  if (channel != 0) {
    LumivaneFacade::RemoveConnection(server, channel);
    return;
  }
  if (!LumivaneFacade::IsConnected(server)) return;
  LumivaneFacade::RemoveConnection(server, channel);
  Reconnect reconnect;
  {
    CCriticalSectionOwner guard(&lock_);
    reconnect = reconnect_;
  }
  SharedPtr<Connection> connection;
  if (GetConnectionsStorage().GetConnection(server, connection) && connection.Get() != nullptr) {
    if (connection->GetVSAServer().Get() != nullptr) {
      LumivaneFacade::RemoveConnection(server, kApplianceChannel);
    }
    GetConnectionsStorage().SetConnectionState(server, kNotConnected, "", "");
    if (IConsoleTreeViewController* tree = GetTreeViewController()) {
      tree->UpdateHostItem(server);
      const SharedPtr<Cluster> cluster = GetClustersStorage().FindClusterByHost(server);
      if (cluster.Get() != nullptr) tree->UpdateClusterHostItem(cluster, server);
      ShowItemInDetailsView(tree->GetSelectedItem());
    }
  }
  WindowManager& windows = GetWindowManager();
  const LocalizationManager& texts = GetLocalizationManager();
  NotificationManager& notifications = GetNotificationManager();
  // An open wizard stays up, under the message, until the user has read which server it lost
  // and which wizard ends with it; then it closes with the other windows. One still starting
  // (not shown yet) goes at once, never to show. No reconnect under a wizard.
  if (offerReconnect && windows.IsWizardOpen()) {
    ui::Window* wizard = windows.GetOpenWizard();
    const auto* running = dynamic_cast<const ui::Dialog*>(wizard);
    const bool shown = running != nullptr && running->IsModalRunning();
    const std::string name = wizard != nullptr ? wizard->GetText() : std::string();
    const std::string host = server.GetValueText();
    if (!shown) windows.CloseAllWindows();
    notifications.ShowError("",
                            name.empty() ? texts.FormatText("IDS_MSG_ERR_HOST_LOSE_CONNECTION_TEMPLATE", host)
                                         : texts.FormatText("IDS_MSG_ERR_HOST_LOSE_CONNECTION_WIZARD", host, name),
                            shown ? wizard : nullptr);
    if (shown) windows.CloseAllWindows();
    return;
  }
  windows.CloseAllWindows();
  if (!offerReconnect) {
    notifications.ShowInformationPopup(
        texts.FormatText("IDS_MSG_NTF_HOST_LOSE_CONNECTION", server.GetValueText()), kPopupMs);
    return;
  }
  const std::string text =
      texts.FormatText("IDS_MSG_ERR_HOST_LOSE_CONNECTION_TEMPLATE", server.GetValueText());
  const int pressed = notifications.ShowErrorWithButtons(
      "", text, texts.GetText("IDS_ERR_MSG_RECONNECT_BUTTON_CAPTION"), "", nullptr);
  if (pressed == kReconnectButton && reconnect) reconnect(server);
}
