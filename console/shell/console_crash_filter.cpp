/*
 * Gathers the report folder, log path and support address when the crash filter is installed, and
 * gives the filter the function that shows its message.
 */
#include "console/shell/console_crash_filter.h"

#include <cstdio>

#include "console/model/configuration_manager.h"
#include "console/model/lumivane_products_registry.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/crash/crash_report.h"
#include "platform/ui/app/ui_thread.h"

namespace {

std::string SupportAddress() {
  // Read once, at installation, so the registry must know the co-branding product by then. With no
  // valid product the address is empty.
  const auto product = GetLumivaneProductsRegistry().GetCobrandingProduct();
  return product.Get() != nullptr && product->IsValid() ? product->GetSupportAddress() : std::string();
}

void ShowCrashMessage(const char* message) {
  if (ui::IsUiThread()) {
    std::fprintf(stderr, "%s\n", message);
    return;
  }
  const std::string text = message;
  ui::InvokeOnUiThread([&text] { GetNotificationManager().ShowError("", text, nullptr); });
}

}  // namespace

void InstallConsoleCrashFilter(const std::string& logPath) {
  InstallCrashFilter({GetConfigurationManager().GetUserConfigurationFolder(), logPath,
                      SupportAddress(), ShowCrashMessage});
}
