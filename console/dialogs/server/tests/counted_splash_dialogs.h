// The real login dialog with the product's splash counted instead of shown: the splash closes
// itself after 1500 ms of a real window timer, which the tests' logins need not wait for.
#pragma once

#include <string>

#include "console/controller/connect_dialogs.h"
#include "console/dialogs/server/connect_dialogs.h"

class CountedSplashDialogs : public IConnectDialogs {
 public:
  bool AskLogin(const std::string& userName, LoginAnswer& answer) override {
    return dialogs_.AskLogin(userName, answer);
  }
  void ShowProductSplash(const SharedPtr<LumivaneProductDescriptor>&, ui::Window* owner) override {
    ++splashes;
    splashOwner = owner;
  }
  int splashes = 0;
  ui::Window* splashOwner = nullptr;  // the window the last splash was shown over

 private:
  ConnectDialogs dialogs_;
};
