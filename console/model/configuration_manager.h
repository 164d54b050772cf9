#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class OptionsView;
class OptionsApplication;
class OptionsConnections;
class OptionsHistory;
class OptionsWizard;
class OptionsNotification;
class PerformanceOptions;
class OptionsClusters;
class OptionsQuarlen;

// The owner of the console's folders and of its configuration file: where the console's
// program files lie, where each user's configuration, downloaded server logs and console logs
// go, and the options sections, one instance each for the whole run. Every folder name ends
// with a path separator. The files that Windows keeps beside the console executable (styles,
// localisations, plug-ins, help) lie in the installed data folder beside the program
// (share/lumivane); the companion tools and installers lie in the program's own folder.
//
// The file holds, in this order: "view", "application", "connections" (with its "connection"
// children), "connectionsGroups", "targetGroups", "clusters", "storageServers", "history",
// "wizards", "notification", "performance"; any other element a load met is written back after
// them unchanged, so a save never drops what a later console wrote. The file is written
// owner-only, to the new file first, which replaces it in one rename once it is on the disk.
// Without a per-user configuration folder nothing is read or written.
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
  // Where a configuration file that does not parse is put aside, so that no save overwrites it.
  static constexpr const char* kUnreadableConfigurationFileName = "LumivaneConsole.unreadable.cfg";

  // Works out the folders and creates the per-user configuration folder and its "Logs/" folder
  // when they are missing.
  ConfigurationManager();
  ~ConfigurationManager() = default;
  ConfigurationManager(const ConfigurationManager&) = delete;
  ConfigurationManager& operator=(const ConfigurationManager&) = delete;

  // The folder of the running console program; empty when it cannot be found.
  const std::string& GetApplicationFolder() const { return applicationFolder_; }

  // "Lumivane/5/Console/" below the user's application-data folder ($XDG_CONFIG_HOME, else
  // ~/.config); empty when there is none.
  const std::string& GetUserConfigurationFolder() const { return userConfigurationFolder_; }
  const std::string& GetConfigFolder() const { return userConfigurationFolder_; }
  // That folder as the environment gives it now (not created).
  static std::string ComputeUserConfigurationFolder();

  // The per-user configuration folder followed by "consolelogs/"; "consolelogs/" alone when that
  // folder is empty.
  std::string GetConsoleLogFolder() const;
  // Downloaded server logs: the per-user configuration folder followed by "Logs/".
  std::string GetLogsFolder() const { return userConfigurationFolder_ + "Logs/"; }
  // The installed data folder followed by "Styles/", "Localizations/" and "Plugins/".
  std::string GetStylesFolder() const { return installedDataFolder_ + "Styles/"; }
  std::string GetLocalizationsFolder() const { return installedDataFolder_ + "Localizations/"; }
  std::string GetPluginsFolder() const { return installedDataFolder_ + "Plugins/"; }
  // The installed data folder followed by "Help/", and the help files there.
  std::string GetHelpFolder() const { return installedDataFolder_ + "Help/"; }
  static std::string GetHelpFileName() { return "Lumivane0409.chm"; }
  static std::string GetBackupPluginHelpFile() { return "BackupPluginHelp.chm"; }

  // The companion tools that the console starts from its menus, in the program folder, and
  // whether each is installed (its file exists).
  std::string GetPellucorPath() const;
  bool IsPellucorInstalled() const;
  std::string GetBrindlemoorPath() const;
  bool IsBrindlemoorInstalled() const;
  std::string GetQuorvelPath() const;
  bool IsQuorvelInstalled() const;
  // The backup product's installer package (32-bit with `x86`) in the program folder, and
  // whether it exists; a missing one is logged with the system's reason.
  std::string GetBackupInstallerPath(bool x86) const;
  bool IsOrbenilInstallerExist(bool x86) const;

  // Reads the configuration file of the per-user configuration folder into the sections; when it
  // is missing the new file left by an interrupted save is taken instead and renamed to it. A
  // file that does not parse is logged, put aside as the unreadable file, and nothing is read; a
  // new file that cannot be renamed is logged and nothing is read; without either file nothing
  // is read.
  void LoadConfiguration();
  // Writes every section into a new document, to the new file first (through the indenting
  // stylesheet, or directly when that fails), which then replaces the configuration file in one
  // rename. A failure is logged and leaves the configuration file as it was; answers whether the
  // file was replaced.
  bool SaveConfiguration();
  // Called by a save after the new file is on the disk and before it replaces the old one
  // (tests stop the process there); null for none.
  void SetSaveInterruption(std::function<void()> interruption) {
    saveInterruption_ = std::move(interruption);
  }

  // The sections, one each for the whole run.
  OptionsView& GetViewOptions();
  OptionsApplication& GetApplicationOptions();
  OptionsConnections& GetConnectionsOptions();
  OptionsClusters& GetClustersOptions();
  OptionsQuarlen& GetQuarlenOptions();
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
  std::function<void()> saveInterruption_;
  // The indenting stylesheet of saves (XML resource 33357); empty until a load found it.
  std::string stylesheet_;
  // Elements of the file that no section reads, as they were read.
  std::vector<std::string> otherElements_;
  std::once_flag sectionsMade_;
  // Made and deleted by console_model_configuration.
  std::unique_ptr<Sections, void (*)(Sections*)> sections_{nullptr, nullptr};
};

ConfigurationManager& GetConfigurationManager();
