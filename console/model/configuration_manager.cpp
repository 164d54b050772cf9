/*
 * Settles the console's folders once, when the function-local static is first built, so later
 * callers only read finished strings.
 */
#include "console/model/configuration_manager.h"

#include "platform/os/file_system.h"
#include "platform/os/folders.h"

namespace {

// Leaves an empty folder empty, since a separator alone would name the file system's root.
std::string WithSeparator(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

ConfigurationManager::ConfigurationManager()
    : applicationFolder_(WithSeparator(os::ExecutableFolder())),
      installedDataFolder_(WithSeparator(os::InstalledDataFolder())) {
  userConfigurationFolder_ = ComputeUserConfigurationFolder();
  // Without a user folder the prefix is empty, and "Logs" would land in the working directory.
  if (!userConfigurationFolder_.empty()) os::MakeFolders(userConfigurationFolder_ + "Logs");
}

std::string ConfigurationManager::ComputeUserConfigurationFolder() {
  const std::string root = os::UserDataFolder();
  return root.empty() ? std::string() : WithSeparator(root) + "Lumivane/5/Console/";
}

std::string ConfigurationManager::GetConsoleLogFolder() const {
  return userConfigurationFolder_ + "consolelogs/";
}

ConfigurationManager& GetConfigurationManager() {
  static ConfigurationManager manager;
  return manager;
}
