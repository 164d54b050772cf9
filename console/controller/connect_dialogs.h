#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class LumivaneProductDescriptor;
namespace ui {
class Window;
}

// The dialogs a login puts before the user, as the controller asks for them: the login dialog's
// questions and the product's splash. They live with the console's dialogs, above the
// controller; the application installs them (SetConnectDialogs). Without them the controller
// asks nothing (the login counts as cancelled) and shows no splash. UI thread.
class IConnectDialogs {
 public:
  virtual ~IConnectDialogs() = default;
  // What the user gave in the login dialog.
  struct LoginAnswer {
    std::string userName;
    std::string password;
    bool savePassword = false;
  };
  // Asks with `userName` filled in and an empty password; false when closed other than by OK.
  virtual bool AskLogin(const std::string& userName, LoginAnswer& answer) = 0;
  // Shows the product's splash modally over `owner` (the main window; null: the active window)
  // until it closes itself.
  virtual void ShowProductSplash(const SharedPtr<LumivaneProductDescriptor>& product, ui::Window* owner) = 0;
};
