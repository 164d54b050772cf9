#pragma once

#include <string>

#include "console/services/localization/localizable.h"
#include "platform/ui/dialog/dialog.h"

// Asks for the user name and password of a login, with a box that lets the console remember the
// password (ticking it asks whether that unsafe step is wanted). It only collects: the caller
// runs the login and decides what to store. The description is a markup fragment of the
// caller's (inserted as it stands, so its runs and line breaks take effect; callers escape user
// texts in it) or, when empty, the console's standard prompt; a long one makes the dialog
// taller. Values are read after DoModal returned IDOK; nothing is validated. UI thread.
class LoginDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplateId = 197;

  LoginDialog(std::string userName, std::string description, ui::Window* parent = nullptr);
  ~LoginDialog() override;

  std::string GetUserName() const { return userName_; }
  std::string GetPassword() const { return password_; }
  bool IsSavePassword() const { return savePassword_ == 1; }

  void Localize() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void TakeValues();
  void PutValues();
  void OnSavePassword();

  std::string userName_;
  std::string password_;
  std::string description_;
  int savePassword_ = 0;
};
