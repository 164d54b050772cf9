// The dialogs of a login that never needs to ask: no login dialog (a login that must ask counts
// as cancelled) and no product splash.
#pragma once

#include <string>

#include "console/controller/connect_dialogs.h"

class NoConnectDialogs : public IConnectDialogs {
 public:
  bool AskLogin(const std::string&, LoginAnswer&) override { return false; }
  void ShowProductSplash(const SharedPtr<LumivaneProductDescriptor>&, ui::Window*) override {}
};
