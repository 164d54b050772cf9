#pragma once

#include <memory>
#include <string>
#include <vector>

class BaseConfigurationOptions;
class OptionsView;
class OptionsApplication;
class OptionsConnections;
class OptionsHistory;
class OptionsWizard;
class OptionsNotification;
class PerformanceOptions;

// The owner of the console's folders and of its configuration file: where the console's
// program files lie, where each user's configuration, downloaded server logs and console logs
// go, and the options sections, one instance each for the whole run. Every folder name ends
// with a path separator. The files that Windows keeps beside the console executable (styles,
// localisations, plug-ins) lie in the installed data folder beside the program (share/lumivane).
//
// One process-wide instance (GetConfigurationManager), created on first use. The folder getters
// may be called from any thread; the sections, LoadConfiguration and SaveConfiguration belong to
// the user-interface thread.
class ConfigurationManager {
 public:
  // The configuration file and the file it is written to before it replaces the first one.
  static constexpr const char* kConfigurationFileName = "LumivaneConsole.cfg";
  static constexpr const char* kNewConfigurationFileName = "LumivaneConsole.new.cfg";

  // Works out the folders, creates the per-user configuration folder and its "Logs/" folder
  // when they are missing, creates the options sections and puts their defaults in place.
  ConfigurationManager();
  ~ConfigurationManager();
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
  // Downloaded server logs: the per-user configuration folder followed by "Logs/".
  std::string GetLogsFolder() const { return userConfigurationFolder_ + "Logs/"; }
  // The installed data folder followed by "Styles/", "Localizations/" and "Plugins/".
  std::string GetStylesFolder() const { return installedDataFolder_ + "Styles/"; }
  std::string GetLocalizationsFolder() const { return installedDataFolder_ + "Localizations/"; }
  std::string GetPluginsFolder() const { return installedDataFolder_ + "Plugins/"; }

  // Reads the configuration file of the per-user configuration folder into the sections; when it
  // is missing the new file left by an interrupted save is taken instead and renamed to it. A
  // file that does not parse, or that cannot be renamed, is logged and nothing is read; without
  // either file nothing is read.
  void LoadConfiguration();
  // Writes every section into a new document, to the new file first, which then replaces the
  // configuration file in one rename. A failure is logged and leaves the configuration file as it
  // was; answers whether the file was replaced.
  bool SaveConfiguration();

  OptionsView& GetViewOptions() { return *view_; }
  OptionsApplication& GetApplicationOptions() { return *application_; }
  OptionsConnections& GetConnectionsOptions() { return *connections_; }
  OptionsHistory& GetHistoryOptions() { return *history_; }
  OptionsWizard& GetWizardOptions() { return *wizard_; }
  OptionsNotification& GetNotificationOptions() { return *notification_; }
  PerformanceOptions& GetPerformanceOptions() { return *performance_; }

 private:
  // The sections in the order in which the file holds them.
  std::vector<BaseConfigurationOptions*> SectionsInFileOrder() const;

  std::string applicationFolder_;
  std::string userConfigurationFolder_;
  std::string installedDataFolder_;
  std::unique_ptr<OptionsView> view_;
  std::unique_ptr<OptionsApplication> application_;
  std::unique_ptr<OptionsConnections> connections_;
  std::unique_ptr<OptionsHistory> history_;
  std::unique_ptr<OptionsWizard> wizard_;
  std::unique_ptr<OptionsNotification> notification_;
  std::unique_ptr<PerformanceOptions> performance_;
};

ConfigurationManager& GetConfigurationManager();
