#pragma once

#include <memory>
#include <mutex>
#include <string>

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
//
// The folders come with the target console_model. The options sections and the configuration
// file come with console_model_configuration, which stands above the options sections (they
// write to the console log, and the log asks this manager for its folders); the sections are
// made, with their defaults in place, on the first use of any of them.
class ConfigurationManager {
 public:
  // The configuration file and the file it is written to before it replaces the first one.
  static constexpr const char* kConfigurationFileName = "LumivaneConsole.cfg";
  static constexpr const char* kNewConfigurationFileName = "LumivaneConsole.new.cfg";

  // Works out the folders and creates the per-user configuration folder and its "Logs/" folder
  // when they are missing.
  ConfigurationManager();
  ~ConfigurationManager() = default;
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

  // The sections, one each for the whole run.
  OptionsView& GetViewOptions();
  OptionsApplication& GetApplicationOptions();
  OptionsConnections& GetConnectionsOptions();
  OptionsHistory& GetHistoryOptions();
  OptionsWizard& GetWizardOptions();
  OptionsNotification& GetNotificationOptions();
  PerformanceOptions& GetPerformanceOptions();

 private:
  struct Sections;
  Sections& GetSections();

  std::string applicationFolder_;
  std::string userConfigurationFolder_;
  std::string installedDataFolder_;
  std::once_flag sectionsMade_;
  // Made and deleted by console_model_configuration.
  std::unique_ptr<Sections, void (*)(Sections*)> sections_{nullptr, nullptr};
};

ConfigurationManager& GetConfigurationManager();
