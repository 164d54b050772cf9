// The configuration manager's options sections and its configuration file.
#include <string>
#include <vector>

#include "console/model/configuration_manager.h"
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

// One instance of each section, for the whole run.
struct ConfigurationManager::Sections {
  explicit Sections(const std::string& stylesFolder) : view(stylesFolder) {}

  // The sections in the order in which the file holds them.
  std::vector<BaseConfigurationOptions*> InFileOrder() {
    return {&view, &application, &connections, &history, &wizard, &notification, &performance};
  }

  OptionsView view;
  OptionsApplication application;
  OptionsConnections connections;
  OptionsHistory history;
  OptionsWizard wizard;
  OptionsNotification notification;
  PerformanceOptions performance;
};

namespace {

bool IsFile(const std::string& path) {
  os::FileInfo info;
  return os::QueryFileInfo(path, &info) == os::kErrorSuccess && !info.directory;
}

void LogFailedMove(const char* operation, os::ErrorCode code, const std::string& from,
                   const std::string& to) {
  GetLogManager().LogError(0,
                           "ConfigurationManager::%s>>MoveFileEx failed! errorCode='%d' "
                           "ExistingFileNam='%s', NewFileName='%s'",
                           operation, static_cast<int>(code), from.c_str(), to.c_str());
}

}  // namespace

ConfigurationManager::Sections& ConfigurationManager::GetSections() {
  std::call_once(sectionsMade_, [this] {
    sections_ = std::unique_ptr<Sections, void (*)(Sections*)>(
        new Sections(GetStylesFolder()), [](Sections* sections) { delete sections; });
    for (BaseConfigurationOptions* section : sections_->InFileOrder()) section->EnsureDefaults();
  });
  return *sections_;
}

OptionsView& ConfigurationManager::GetViewOptions() { return GetSections().view; }
OptionsApplication& ConfigurationManager::GetApplicationOptions() {
  return GetSections().application;
}
OptionsConnections& ConfigurationManager::GetConnectionsOptions() {
  return GetSections().connections;
}
OptionsHistory& ConfigurationManager::GetHistoryOptions() { return GetSections().history; }
OptionsWizard& ConfigurationManager::GetWizardOptions() { return GetSections().wizard; }
OptionsNotification& ConfigurationManager::GetNotificationOptions() {
  return GetSections().notification;
}
PerformanceOptions& ConfigurationManager::GetPerformanceOptions() {
  return GetSections().performance;
}

void ConfigurationManager::LoadConfiguration() {
  const std::string file = userConfigurationFolder_ + kConfigurationFileName;
  const std::string newFile = userConfigurationFolder_ + kNewConfigurationFileName;
  if (!IsFile(file)) {
    if (!IsFile(newFile)) return;
    const os::ErrorCode moved = os::MovePath(newFile, file, os::kMoveWriteThrough);
    if (moved != os::kErrorSuccess) {
      LogFailedMove("LoadConfiguration", moved, newFile, file);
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
  for (BaseConfigurationOptions* section : GetSections().InFileOrder()) {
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
  for (const BaseConfigurationOptions* section : GetSections().InFileOrder()) section->Save(root);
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
    LogFailedMove("SaveConfiguration", moved, newFile, file);
    return false;
  }
  return true;
}
