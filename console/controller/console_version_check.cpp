// The warning after a login to a server of another major or minor version than the console's.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"

namespace {

constexpr char kConsoleVersion[] = "8.0.0.9928";

// The console's version up to, not including, its second ".".
std::string ConsoleMajorMinor() {
  const std::string version = kConsoleVersion;
  const std::size_t first = version.find('.');
  return first == std::string::npos ? version : version.substr(0, version.find('.', first + 1));
}

}  // namespace

void ConsoleFrontController::CheckConsoleVersion(const Connection& connection) {
  const SharedPtr<LumivaneProductDescriptor> product = connection.GetProductDescriptor();
  const int major = product.Get() != nullptr ? product->GetVersionMajor() : 0;
  const int minor = product.Get() != nullptr ? product->GetVersionMinor() : 0;
  const std::string server = std::to_string(unsigned(major)).append(".").append(std::to_string(unsigned(minor)));
  const std::string console = ConsoleMajorMinor();
  if (server == console) return;
  const LocalizationManager& texts = GetLocalizationManager();
  std::string warning = texts.GetText("IDS_MSG_WARNING_CONSOLE_VERISON_MISTMATCH");
  warning.append("\r\n")
      .append(texts.FormatText("IDS_MSG_WARNING_CONSOLE_VERISON_MISTMATCH_CONSOLE_VERSION", console))
      .append("\r\n")
      .append(texts.FormatText("IDS_MSG_WARNING_CONSOLE_VERISON_MISTMATCH_SERVER_VERSION", server));
  GetNotificationManager().ShowWarning("", warning, "");
}
