#include "console/shell/controls/help_and_tools.h"

#include <memory>
#include <string_view>

#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_product_info.h"
#include "console/services/log_manager.h"
#include "foundation/values/text_compare.h"
#include "platform/os/process.h"
#include "platform/ui/desktop/help.h"

namespace {

bool IsBackupItem(int kind) {
  switch (kind) {
    case SnapinItem::kBackupRoot:
    case SnapinItem::kBackupServersList:
    case SnapinItem::kArchivesList:
    case SnapinItem::kHyperVServerGroup:
    case SnapinItem::kEsxServerGroup:
    case SnapinItem::kStoragePool:
    case SnapinItem::kBackupServer:
      return true;
    default:
      return false;
  }
}

std::string StartPage(const std::string& folder, const std::string& file) {
  return std::string(folder).append(file).append("::/gettingstarted.htm");
}

}  // namespace

std::string HelpTopicFor(const SnapinItem* selected) {
  const std::string folder = GetConfigurationManager().GetHelpFolder();
  if (selected != nullptr && IsBackupItem(selected->GetKind())) {
    return StartPage(folder, ConfigurationManager::GetBackupPluginHelpFile());
  }
  const Connection* connection = selected != nullptr ? selected->GetConnection().Get() : nullptr;
  const SharedPtr<LumivaneProductDescriptor> descriptor =
      connection != nullptr ? connection->GetProductDescriptor() : SharedPtr<LumivaneProductDescriptor>();
  const SharedPtr<LumivaneProductInfo> product =
      descriptor.Get() != nullptr ? descriptor->GetProductInfo() : SharedPtr<LumivaneProductInfo>();
  if (product.Get() == nullptr || product->GetHelpFile().empty() || product->GetHelpID().empty()) {
    return StartPage(folder, ConfigurationManager::GetHelpFileName());
  }
  // The catalogue names its files with or without the extension.
  std::string file = product->GetHelpFile();
  constexpr std::string_view kExtension = ".chm";
  if (file.size() < kExtension.size() ||
      !EqualsIgnoringCase(std::string_view(file).substr(file.size() - kExtension.size()), kExtension)) {
    file.append(kExtension);
  }
  return std::string(folder).append(file).append("::/").append(product->GetHelpID()).append(".htm");
}

bool OpenHelp(const SnapinItem* selected) { return ui::ShowHelpTopic(HelpTopicFor(selected)); }

bool StartCompanionTool(const std::string& path) {
  os::ProcessOptions options;
  options.program = path;
  options.new_session = true;
  std::unique_ptr<os::Process> process;
  const os::ErrorCode result = os::Process::Start(options, &process);
  if (result != os::kErrorSuccess) {
    GetLogManager().LogError(0, "ShellExecute failed. Result code %d", static_cast<int>(result));
    GetLogManager().LogInfo("%s", path.c_str());
    return false;
  }
  return true;
}
