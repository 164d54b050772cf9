/*
 * Logs in to a server as a wait dialog's work, with either a login and password or a shared
 * authentication object, depending on the constructor used. The worker picks the facade call,
 * whose return code becomes the dialog's result.
 */
#include "console/controller/wait_dialogs/wait_login_dialog.h"

#include <utility>

#include "console/model/server_authentication.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/facade/facade.h"

namespace {

std::string ConnectingText() {
  return GetLocalizationManager().GetText("IDS_MSG_CONNECTING_TO_HOST");
}

}  // namespace

WaitLoginDialog::WaitLoginDialog(int timeoutSeconds, ui::Window* parent, const HostID& host,
                                 CLVResponse* reply, std::string login, std::string password)
    : TimedWaitDlg(timeoutSeconds, parent),
      host_(host),
      reply_(reply),
      login_(std::move(login)),
      password_(std::move(password)) {
  SetMainText(ConnectingText());
}

WaitLoginDialog::WaitLoginDialog(int timeoutSeconds, ui::Window* parent, const HostID& host,
                                 CLVResponse* reply,
                                 const SharedPtr<ServerAuthentication>& authentication)
    : TimedWaitDlg(timeoutSeconds, parent),
      host_(host),
      reply_(reply),
      authentication_(authentication) {
  SetMainText(ConnectingText());
}

// The worker reads the credentials and passes the address of identificationText_ to the facade, so
// it must end before these members are destroyed.
WaitLoginDialog::~WaitLoginDialog() { JoinWorker(); }

bool WaitLoginDialog::OnInitDialog() {
  // The base initialisation comes first because it also starts the worker; the login may therefore
  // already be running when the Cancel button is disabled.
  const bool focus = CWaitDlg::OnInitDialog();
  EnableDlgItem(ui::id::kCancel, false);
  return focus;
}

int WaitLoginDialog::DoWork() {
  identificationText_.clear();
  // The null test must come first, since the login and password constructor leaves authentication_
  // unset; such a dialog goes straight to the plain Login below.
  if (authentication_.Get() != nullptr && authentication_->IsCHAP()) {
    const CHAPAuthenticationDescriptor& chap = authentication_->GetCHAPDescriptor();
    return LumivaneFacade::LoginChap(host_, reply_, chap.GetLocalName(), chap.GetLocalSecret(),
                                     chap.GetPeerName(), chap.GetPeerSecret(),
                                     authentication_->UsesSecureChannel(), 0, &identificationText_);
  }
  return LumivaneFacade::Login(host_, reply_, login_, password_, 0, &identificationText_);
}
