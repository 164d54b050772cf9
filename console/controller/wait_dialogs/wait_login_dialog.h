#pragma once

#include <string>

#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

class CLVResponse;
class ServerAuthentication;

// The wait dialog of a login to a server's main connection (connecting first when there is
// none): plainly with a login name and password, or with CHAP (types 2 and 3 of the
// authentication, mutual when it names a peer). It shows "Connecting to Host...", its bar fills
// in the time-out, and a close asked for during the login is ignored; it closes by itself when
// the login returns. The result is the facade's return code (0 success, 1 a failed send or a
// refused login); the server's verdict is in the reply. Ownership and threads as CWaitDlg; the
// reply outlives the dialog; the password and secrets are never shown or logged.
class WaitLoginDialog : public TimedWaitDlg {
 public:
  // The time-out the console passes.
  static constexpr int kConsoleTimeoutSeconds = 30;

  WaitLoginDialog(int timeoutSeconds, ui::Window* parent, const HostID& host, CLVResponse* reply,
                  std::string login, std::string password);
  WaitLoginDialog(int timeoutSeconds, ui::Window* parent, const HostID& host, CLVResponse* reply,
                  const SharedPtr<ServerAuthentication>& authentication);
  ~WaitLoginDialog() override;

  // The server's greeting without its status code, when the login opened the main connection.
  const std::string& GetIdentificationText() const { return identificationText_; }
  bool IsCancelled() const { return CWaitDlg::IsCancelled(); }

 protected:
  bool OnInitDialog() override;
  int DoWork() override;
  void OnCloseRequest() override {}

 private:
  HostID host_;
  CLVResponse* reply_;
  std::string login_;
  std::string password_;
  SharedPtr<ServerAuthentication> authentication_;
  std::string identificationText_;
};
