// The image browser's requests to the server's plug-in: its own channel and login, the
// listings and deletions behind wait dialogs, and the reading of their replies.
#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/dialogs/image_browser/browser_request.h"
#include "console/dialogs/image_browser/open_image_dialog.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"

namespace {

constexpr int kRequestSeconds = 30;

void ShowHostError(const char* key, const HostID& server) {
  GetNotificationManager().ShowError(
      "", GetLocalizationManager().FormatText(key, server.GetValueText()), nullptr);
}

}  // namespace

// Sends the command on the browser's channel and returns once the modal wait has ended. True means
// only that the command went through; whether the server did what was asked is for the caller to
// read from the reply. A failure is passed to the front controller, if there is one, as a lost
// connection.
bool COpenImageDialog::RunRequest(CLVResponse* reply, const std::string& command,
                                  const std::string& waitText) {
  CWaitForCompletion2 wait(kRequestSeconds, this, &LumivaneFacade::SendCommandRaw, parameters_.server,
                           reply, command, waitText, "", true, channel_);
  wait.DoModal();
  if (wait.GetResult() == 0) return true;
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->OnHostLoseConnection(parameters_.server, true, channel_);
  }
  return false;
}

// Opens the browser's own channel and logs in on it, by CHAP or by name and password. The
// credentials are dereferenced without a test, so the caller has to make sure they are present, as
// OnInitDialog does. CloseBrowser logs the channel off.
bool COpenImageDialog::LoginToServer() {
  const HostID& server = parameters_.server;
  CLVResponse opened;
  if (LumivaneFacade::OpenChannel(server, &opened, &channel_) == 1) {
    ShowHostError("IDS_WIZARD_VORLANSET_DIALOG_ERROR_HOST_NOT_ACCESSIBLE", server);
    return false;
  }
  const LoginCredentials& login = *parameters_.credentials;
  CLVResponse reply;
  const int result =
      login.useChap
          ? LumivaneFacade::LoginChap(server, &reply, login.chapLocalName, login.chapLocalSecret,
                                      login.chapPeerName, login.chapPeerSecret, login.secureChannel,
                                      channel_)
          : LumivaneFacade::Login(server, &reply, login.login, login.password, channel_);
  // Both must hold: the call itself succeeded and the server accepted the login.
  if (result == 0 && reply.IsOK()) return true;
  ShowHostError("IDS_WIZARD_VORLANSET_DIALOG_ERROR_REMOTE_HOST_AUTH", server);
  return false;
}

// Runs a listing request and puts the result in listing_, replacing what was there. Callers may
// read listing_ after a failure too and find no entries.
bool COpenImageDialog::RunListCommand(const std::string& command, const std::string& waitText) {
  // A listing that fails lists nothing: the entries of the folder listed before would be shown
  // (and opened, chosen and deleted) under the paths of the folder asked for.
  CLVResponse reply;
  if (!RunRequest(&reply, command, waitText)) {
    listing_.ClearEntries();
    return false;
  }
  // The request got through but the server answered with another code, so the message is shown
  // here; for a request that didn't get through, RunRequest has already told the controller.
  if (reply.GetCode() != 200) {
    listing_.ClearEntries();
    GetNotificationManager().ShowError(
        "", GetLocalizationManager().GetText("IDS_WIZARD_VORLANSET_DIALOG_ERROR_CONNECTION"), nullptr);
    return false;
  }
  ParseListReply(reply.GetXmlText());
  return true;
}

// The result says whether there was an entry to list, not whether the listing worked. After a
// failed listing listing_ holds no entries, and callers go on with an empty folder.
bool COpenImageDialog::ListDir(const SharedPtr<ItemInfo>& entry) {
  if (entry.Get() == nullptr) return false;
  RunListCommand(BrowserRequest(parameters_.pluginName, "ListDir", entry->path), "");
  return true;
}

void COpenImageDialog::ParseListReply(const std::string& xmlBody) {
  listing_.Parse(xmlBody, (parameters_.browseMode & kModeFoldersOnly) != 0, parameters_.filter.Get());
}

// Deletes one file or folder on the server and returns true only when the reply confirms it. A
// refusal is shown in the server's own words.
bool COpenImageDialog::DeleteEntry(const SharedPtr<ItemInfo>& entry, const std::string& waitText) {
  // An empty path is turned away so that no Delete request goes out without a target.
  if (entry.Get() == nullptr || entry->path.empty()) return false;
  CLVResponse reply;
  // The key tells the reply which result to look for, so it is set before the request fills the
  // reply.
  reply.SetResultKey("Delete");
  // Entry paths end in a backslash that the command doesn't take: "Images\a.img\" is sent as
  // "Images\a.img".
  const std::string path = entry->path.substr(0, entry->path.size() - 1);
  if (!RunRequest(&reply, BrowserRequest(parameters_.pluginName, "Delete", path), waitText)) return false;
  if (reply.IsSucceeded()) return true;
  GetNotificationManager().ShowError("", reply.GetResultValue(), nullptr);
  return false;
}
