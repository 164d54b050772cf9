#pragma once

#include "console/controller/connect_dialogs.h"

// The login dialog and the products splash pop-up, for the controller's logins. UI thread.
class ConnectDialogs : public IConnectDialogs {
 public:
  bool AskLogin(const std::string& userName, LoginAnswer& answer) override;
  void ShowProductSplash(const SharedPtr<LumivaneProductDescriptor>& product, ui::Window* owner) override;
};
