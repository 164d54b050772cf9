// The after-login check of a server's default storage pool path and the question that lets the
// user accept, choose or refuse one.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/server_image_browser.h"
#include "console/controller/storage_pool_forms.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace {

// In the browser's form; InServerForm turns it into "C:", and the folder check appends the
// backslash to list "C:\".
constexpr const char* kFallbackPath = "My Computer\\C";
// Codes of the buttons by position in the AskWithButtons call, not by meaning: disconnect is the
// second button without a path and the third with one.
constexpr int kFirstButton = 30;
constexpr int kSecondButton = 31;
constexpr int kThirdButton = 32;

}  // namespace

// Without a browser object the answer is empty, which the question loop takes as nothing chosen.
std::string ConsoleFrontController::BrowseServerImage(const HostID& server, unsigned channel) {
  return imageBrowser_ != nullptr ? imageBrowser_->BrowseServerImage(server, channel)
                                  : std::string();
}

// Runs in stages, each reached only if the one before gave no usable path: the console's copy or
// the server's stored value, checked by listing the folder, then the server's detection, then the
// question to the user. Any command that does not return kResponseOk reports the connection lost
// and ends the check.
void ConsoleFrontController::CheckDefaultStoragePoolPath(const SharedPtr<Connection>& connection) {
  if (connection.Get() == nullptr) return;
  const HostID server = connection->GetHostID();
  if (connection->GetState() != Connection::kConnected) {
    AddHostItem(server);
    return;
  }
  const SharedPtr<AdvancedServerOptions> options = connection->GetAdvancedServerOptions();
  if (options->GetDefaultStoragePoolPath().empty()) {
    // The server's own value first: the console's copy may not have been read from it yet (a
    // new login, a reconnect), and a path the server stores is not asked for again.
    constexpr int kPool = ServerOptionId::kDefaultStoragePoolPath;
    CLVResponse stored;
    if (LumivaneFacade::GetSrvOptionsParam(server, &stored, AdvancedServerOptions::GetWireName(kPool)) !=
        LumivaneFacade::kResponseOk) {
      OnHostLoseConnection(server, true, 0);
      return;
    }
    // A reply that is not OK leaves the path empty, and the check goes on to detection.
    if (stored.IsOK()) options->ParseOptionReply(kPool, stored.GetXmlText());
  }
  std::string path = options->GetDefaultStoragePoolPath();
  if (!path.empty()) {
    CLVResponse listing;
    listing.SetResultKey("ListDir");
    std::string listed = InServerForm(path);
    // back() needs a non-empty string: path is not empty here, and InServerForm returns either the
    // path itself or text containing a colon.
    if (listed.back() != '\\') listed.push_back('\\');
    if (LumivaneFacade::GetListDir(server, &listing, listed, 0) != LumivaneFacade::kResponseOk) {
      OnHostLoseConnection(server, true, 0);
      return;
    }
    // The listing can arrive properly and still carry "Failed" in its result, so both are tested;
    // a folder that passes keeps its path and ends the check here.
    if (!listing.IsOK() || listing.GetResultValue().find("Failed") != std::string::npos) {
      path.clear();
    } else {
      return;
    }
  }
  CLVResponse detection;
  detection.SetResultKey("PathForDefaultStoragePool");
  if (LumivaneFacade::DetectDefaultStoragePoolPath(server, &detection, 0) !=
      LumivaneFacade::kResponseOk) {
    OnHostLoseConnection(server, true, 0);
    return;
  }
  if (!detection.IsOK()) {
    // Only the console's copy: nothing is sent, and no one is asked.
    options->SetDefaultStoragePoolPath(kFallbackPath);
    return;
  }
  // The detected path is offered in the browser's form: "D:\Storage" is shown as "My
  // Computer\D\Storage".
  ConfigureDefaultStoragePoolPath(connection, InBrowserForm(detection.GetResultValue()));
}

void ConsoleFrontController::ConfigureDefaultStoragePoolPath(
    const SharedPtr<Connection>& connection, const std::string& path) {
  if (connection.Get() == nullptr) return;
  const HostID server = connection->GetHostID();
  const LocalizationManager& texts = GetLocalizationManager();
  const std::string yes = texts.GetText("IDS_MSG_SET_DEFAULT_STORAGE_POOL_PATH_BUTTON_YES");
  const std::string disconnect =
      texts.GetText("IDS_MSG_SET_DEFAULT_STORAGE_POOL_PATH_BUTTON_DISCONNECT");
  // Asks again only when the browser returned an empty path; every other outcome leaves the loop.
  for (;;) {
    int pressed = 0;
    if (path.empty()) {
      pressed = GetNotificationManager().AskWithButtons(
          "", texts.GetText("IDS_MSG_CONFIGURE_STORAGE_POOL_PATH"), "", yes, disconnect, "",
          nullptr);
      if (pressed == kSecondButton) {
        DisconnectHost(server);
        return;
      }
    } else {
      pressed = GetNotificationManager().AskWithButtons(
          "", texts.FormatText("IDS_WARNING_MSG_SET_DEFAULT_STORAGE_POOL_PATH", path), "", yes,
          texts.GetText("IDS_MSG_SET_DEFAULT_STORAGE_POOL_PATH_BUTTON_EDIT_PATH"), disconnect,
          nullptr);
      if (pressed == kFirstButton) {
        SetDefaultStoragePoolPath(*connection, path);
        return;
      }
      if (pressed == kThirdButton) {
        DisconnectHost(server);
        return;
      }
    }
    // The browser: the first button without a path, the second with one.
    const bool browse = path.empty() ? pressed == kFirstButton : pressed == kSecondButton;
    // Any other answer ends the question with no path set and without disconnecting.
    if (!browse) return;
    const std::string chosen = BrowseServerImage(server, 0);
    if (!chosen.empty()) {
      SetDefaultStoragePoolPath(*connection, chosen);
      return;
    }
  }
}
