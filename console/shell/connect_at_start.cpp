/*
 * Connects servers at start-up by two routes. The command line's server is logged in here
 * directly: it is found in or added to the connections store, logged in through the facade, and
 * its results recorded before the splash, the appliance channel and the after-login sequence.
 * Saved connections are handed to the controller's own connect call instead. Both routes share the
 * store, and the first runs before the second looks at connection states.
 */
#include "console/shell/connect_at_start.h"

#include <string>

#include "console/controller/connect_dialogs.h"
#include "console/controller/console_front_controller.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_product_info.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_application.h"
#include "console/services/options/options_connections.h"
#include "console/shell/server_addition.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/network/name_resolution.h"
#include "foundation/values/host_id/host_id.h"

namespace {

constexpr int kStatusWrongLogin = 104;
// The most of the address text a reverse lookup is given.
constexpr std::size_t kMaxAddressText = 18;

// An empty `argument` shows the text of `textKey` as it is; any other is formatted into that text.
void ShowConnectionError(const char* textKey, const std::string& argument) {
  const LocalizationManager& texts = GetLocalizationManager();
  const std::string text = argument.empty() ? texts.GetText(textKey) : texts.FormatText(textKey, argument);
  GetNotificationManager().ShowError(texts.GetText("IDS_MSG_ERR_HOST_CONNECTION_FAILED"), text, nullptr);
}

HostID CommandLineServer(const OptionsApplication& options) {
  const std::string address = options.GetAutoConnectAddress().substr(0, kMaxAddressText);
  const std::string port = std::to_string(options.GetAutoConnectPort());
  return HostID(ResolveHostName(address), address, port);
}

}  // namespace

void AutoConnectCommandLineServer(ConsoleFrontController& controller, IConnectDialogs& dialogs) {
  ConfigurationManager& configuration = GetConfigurationManager();
  const HostID server = CommandLineServer(configuration.GetApplicationOptions());
  ConnectionsStorage& store = GetConnectionsStorage();
  // The store is asked first, so a known server is not added again. When adding fails, the attempt
  // ends here; after a success the server has to be looked up anew, as the first search found
  // nothing.
  if (store.FindConnection(server).Get() == nullptr && !AddServerFromOutside(controller, server)) return;
  const SharedPtr<Connection> connection = store.FindConnection(server);
  if (connection.Get() == nullptr) return;

  const std::string loginName = connection->GetLastLoginName();
  const std::string password = connection->GetLastLoginPassword();
  CLVResponse reply;
  std::string identification;
  const int result = LumivaneFacade::Login(server, &reply, loginName, password, 0, &identification);
  // A refusal shows either as status 104 in the reply or as the call's own result. It is tested
  // first so that a refusal whose reply has no status is not taken for a server that did not
  // answer.
  if (reply.GetCode() == kStatusWrongLogin || result == LumivaneFacade::kResponseRefused) {
    ShowConnectionError("IDS_MSG_ERR_HOST_WRONG_LOGIN_DATA", "");
    return;
  }
  // A failed call without a status is a server that did not answer; other refusals say nothing.
  if (result != 0 && reply.GetCode() == 0) {
    ShowConnectionError("IDS_MSG_ERR_HOST_LUMI_VANE_SERVICE_NOT_FOUND", server.GetValueText());
    return;
  }
  // Both must be good: a result of 0 with a reply that is not OK also stops here, before anything
  // is marked connected.
  if (result != 0 || !reply.IsOK()) return;

  GetLogManager().LogInfo("AutoConnect>> logged in to %s as '%s'", server.GetValueText().c_str(), loginName.c_str());
  // The login that worked stays the saved one.
  store.SetConnectionState(server, Connection::kConnected, loginName, password);
  connection->SetIdentificationText(identification);
  const SharedPtr<LumivaneProductDescriptor> product = connection->GetProductDescriptor();
  // Stays null when the connection has no product, so the one null test below covers both cases.
  const SharedPtr<LumivaneProductInfo> info =
      product.Get() != nullptr ? product->GetProductInfo() : SharedPtr<LumivaneProductInfo>();
  if (info.Get() != nullptr && info->IsSplashScreenDisplayedOnLogin() && !info->GetSplashScreenImage().IsNull() &&
      !configuration.GetApplicationOptions().IsFullScreen()) {
    dialogs.ShowProductSplash(product, controller.GetMainWindow());
  }
  if (connection->GetVSAServer().Get() != nullptr) {
    const OptionsConnections& options = configuration.GetConnectionsOptions();
    controller.ConnectApplianceChannel(server, ConsoleFrontController::kApplianceLoginGiven,
                                       options.GetApplianceLoginName(), options.GetApplianceLoginPassword());
  }
  controller.OnHostLoggedIn(server);
}

void ConnectAtStart(ConsoleFrontController& controller, IConnectDialogs& dialogs) {
  if (GetConfigurationManager().GetApplicationOptions().IsAutoConnect()) {
    AutoConnectCommandLineServer(controller, dialogs);
  }
  ConnectionsStorage& store = GetConnectionsStorage();
  for (int i = 0; i < store.GetCount(); ++i) {
    const SharedPtr<Connection> connection = store.GetConnectionAt(i);
    // The null test must come first, since the others use the connection. The state test passes
    // over the command line's server when it has just logged in, so one that is also marked
    // Autoconnect is not connected twice.
    if (connection.Get() == nullptr || !connection->IsAutoconnect() || connection->GetLastLoginPassword().empty() ||
        connection->GetState() != Connection::kNotConnected) {
      continue;
    }
    controller.ConnectToHost(connection->GetHostID(), false, 1);
  }
}
