#include "console/dialogs/server/connect_dialogs.h"

#include "console/dialogs/server/login_dialog.h"
#include "console/pages/controls/products_splash_dialog.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/messages.h"

bool ConnectDialogs::AskLogin(const std::string& userName, LoginAnswer& answer) {
  LoginDialog dialog(userName, "");
  if (dialog.DoModal() != ui::id::kOk) return false;
  answer.userName = dialog.GetUserName();
  answer.password = dialog.GetPassword();
  answer.savePassword = dialog.IsSavePassword();
  return true;
}

// The product's splash; it closes itself after the console's display time.
void ConnectDialogs::ShowProductSplash(const SharedPtr<LumivaneProductDescriptor>& product,
                                       ui::Window* owner) {
  ProductsSplashDialog splash(product, ProductsSplashDialog::kConsoleIntervalMs);
  splash.ShowModal(owner != nullptr ? owner : ui::Window::GetActiveWindow());
}
