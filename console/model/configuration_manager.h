#pragma once

#include <string>

// The owner of the console's folders: where the console's program files lie and where each
// user's configuration, downloaded server logs and console logs go. Every folder name ends with
// a path separator. One process-wide instance (GetConfigurationManager), created on first use;
// its getters may be called from any thread.
class ConfigurationManager {
 public:
  // Works out the folders and creates the per-user configuration folder and its "Logs/" folder
  // when they are missing.
  ConfigurationManager();
  ConfigurationManager(const ConfigurationManager&) = delete;
  ConfigurationManager& operator=(const ConfigurationManager&) = delete;

  // The folder of the running console program; empty when it cannot be found.
  const std::string& GetApplicationFolder() const { return applicationFolder_; }

  // "Lumivane/5/Console/" below the user's application-data folder ($XDG_CONFIG_HOME, else
  // ~/.config).
  const std::string& GetUserConfigurationFolder() const { return userConfigurationFolder_; }

  // The per-user configuration folder followed by "consolelogs/"; "consolelogs/" alone when that
  // folder is empty.
  std::string GetConsoleLogFolder() const;

 private:
  std::string applicationFolder_;
  std::string userConfigurationFolder_;
};

ConfigurationManager& GetConfigurationManager();
