#include "console/model/configuration_manager.h"

#include <string>
#include <vector>

#include "console/services/log_manager.h"
#include "console/services/options/options_application.h"
#include "console/services/options/options_connections.h"
#include "console/services/options/options_history.h"
#include "console/services/options/options_notification.h"
#include "console/services/options/options_view.h"
#include "console/services/options/options_wizard.h"
#include "console/services/options/performance_options.h"
#include "foundation/xml/document.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/folders.h"

namespace {

std::string WithSeparator(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

bool IsFile(const std::string& path) {
  os::FileInfo info;
  return os::QueryFileInfo(path, &info) == os::kErrorSuccess && !info.directory;
}

}  // namespace

ConfigurationManager::ConfigurationManager()
    : applicationFolder_(WithSeparator(os::ExecutableFolder())),
      installedDataFolder_(WithSeparator(os::InstalledDataFolder())) {
  const std::string root = os::UserDataFolder();
  if (!root.empty()) {
    userConfigurationFolder_ = WithSeparator(root) + "Lumivane/5/Console/";
    os::MakeFolders(userConfigurationFolder_ + "Logs");
  }
  view_ = std::make_unique<OptionsView>(GetStylesFolder());
  application_ = std::make_unique<OptionsApplication>();
  connections_ = std::make_unique<OptionsConnections>();
  history_ = std::make_unique<OptionsHistory>();
  wizard_ = std::make_unique<OptionsWizard>();
  notification_ = std::make_unique<OptionsNotification>();
  performance_ = std::make_unique<PerformanceOptions>();
  for (BaseConfigurationOptions* section : SectionsInFileOrder()) section->EnsureDefaults();
}

ConfigurationManager::~ConfigurationManager() = default;

std::vector<BaseConfigurationOptions*> ConfigurationManager::SectionsInFileOrder() const {
  return {view_.get(),    application_.get(),  connections_.get(), history_.get(),
          wizard_.get(),  notification_.get(), performance_.get()};
}

std::string ConfigurationManager::GetConsoleLogFolder() const {
  return userConfigurationFolder_ + "consolelogs/";
}

void ConfigurationManager::LoadConfiguration() {
  const std::string file = userConfigurationFolder_ + kConfigurationFileName;
  const std::string newFile = userConfigurationFolder_ + kNewConfigurationFileName;
  if (!IsFile(file)) {
    if (!IsFile(newFile)) return;
    const os::ErrorCode moved = os::MovePath(newFile, file, os::kMoveWriteThrough);
    if (moved != os::kErrorSuccess) {
      GetLogManager().LogError(0,
                               "ConfigurationManager::LoadConfiguration>>MoveFileEx failed! "
                               "errorCode='%d' ExistingFileNam='%s', NewFileName='%s'",
                               static_cast<int>(moved), newFile.c_str(), file.c_str());
      return;
    }
  }
  xml::XmlDocument document;
  document.Create();
  if (!document.Load(file)) {
    const xml::XmlParseError error = document.GetParseError();
    GetLogManager().LogError(0, "LoadConfiguration FAILED! Reason=%s, line=%s",
                             error.reason.c_str(), std::to_string(error.line).c_str());
    return;
  }
  const xml::XmlElement root = document.GetRoot();
  for (BaseConfigurationOptions* section : SectionsInFileOrder()) {
    const xml::XmlElement element = root.GetChild(section->GetSectionName());
    if (element.IsValid()) section->Load(element);
  }
}

bool ConfigurationManager::SaveConfiguration() {
  const std::string file = userConfigurationFolder_ + kConfigurationFileName;
  const std::string newFile = userConfigurationFolder_ + kNewConfigurationFileName;
  xml::XmlDocument document;
  document.Create("configuration");
  const xml::XmlElement root = document.GetRoot();
  for (const BaseConfigurationOptions* section : SectionsInFileOrder()) section->Save(root);
  try {
    document.Save(newFile);
  } catch (const xml::XmlError& error) {
    GetLogManager().LogError(error.ResultCode(), "ConfigurationManager::SaveConfiguration>>%s",
                             error.what());
    return false;
  }
  // The new file reaches the disk before it replaces the old one, so a crash leaves one whole
  // file or the other.
  os::File written;
  if (written.Open(newFile, os::kAccessRead, os::kShareRead, os::FileDisposition::kOpenExisting) ==
      os::kErrorSuccess) {
    written.Flush();
  }
  written.Close();
  const os::ErrorCode moved =
      os::MovePath(newFile, file, os::kMoveReplaceExisting | os::kMoveWriteThrough);
  if (moved != os::kErrorSuccess) {
    GetLogManager().LogError(0,
                             "ConfigurationManager::SaveConfiguration>>MoveFileEx failed! "
                             "errorCode='%d' ExistingFileNam='%s', NewFileName='%s'",
                             static_cast<int>(moved), newFile.c_str(), file.c_str());
    return false;
  }
  return true;
}

ConfigurationManager& GetConfigurationManager() {
  static ConfigurationManager manager;
  return manager;
}
