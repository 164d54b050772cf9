#pragma once

#include <string>

#include "provider_config/storage_settings.h"

// The provider configuration of one process: the log level of the provider and the storage
// server section, kept in "SMIS-config.xml" in the CIM server's home folder (the folder that
// PEGASUS_HOME names). The one object is reached through GetInstance; it is made and used on one
// thread (the first GetInstance must not race another). The file keeps its values in the clear
// (other programs read the same format), so it is written readable by its owner alone.
class ConfigurationManager {
 public:
  static constexpr const char* kConfigFileName = "SMIS-config.xml";
  static constexpr const char* kPlannedConfigFileName = "cimserver_planned.conf";

  // The one object, made with the defaults on the first call; its paths are not set.
  static ConfigurationManager* GetInstance();
  // Destroys the object; the next GetInstance makes a fresh one.
  static void DestroyInstance();

  virtual ~ConfigurationManager() = default;
  ConfigurationManager(const ConfigurationManager&) = delete;
  ConfigurationManager& operator=(const ConfigurationManager&) = delete;

  // Sets both paths once: the given configuration file path (none: "%PEGASUS_HOME%/" + the
  // file name, expanded; an unset variable stays literal) and the planned configuration beside
  // it in the CIM server's home. Does nothing once initialised.
  void Init(const char* config_file_path = nullptr);
  bool IsInitialized() const { return m_initialized; }
  std::string GetConfigFilePath() const { return m_configFilePath; }
  std::string GetPlannedConfigPath() const { return m_plannedConfigPath; }
  int GetLogLevel() const { return LogLevel; }
  void SetLogLevel(int level) { LogLevel = level; }

  // Reads the file over the values held (its pools are added to those held). False when it is
  // missing, unreadable, no XML document or has no `storage` element; `why` (when given) then
  // says which, in words that name no value of the file.
  bool LoadConfigFile(std::string* why = nullptr);
  // Writes the values held as one line without a line end, through a flushed temporary file
  // that replaces the old one, readable by its owner alone from its first byte; a failure leaves
  // the old file as it was. False when the file cannot be written or is read-only (no write
  // permission for anyone: the thread's error is then kErrorAccessDenied).
  bool SaveConfigFile();

  // The CIM server's planned configuration; see planned_config.cpp.
  struct SslFilePair {
    std::string certificatePath;
    std::string keyPath;
  };
  // Writes the planned configuration naming the pair's files. False when it cannot be written
  // (the old file then stays as it was), and, writing nothing, when a path holds a line break
  // or a NUL or begins or ends with a blank or a TAB, which the file cannot carry: `why` (when
  // given) then says which, without the path, and the thread's error is kErrorInvalidParameter.
  bool WritePlannedCimServerConfig(const SslFilePair& files, std::string* why = nullptr);
  // Makes a 3072-bit RSA key, a certificate request and a self-signed certificate valid for 365
  // days in the CIM server's home with `openssl`, then writes the planned configuration naming
  // them. False, before running anything, when a text holds a double quote or the paths cannot
  // be had; false when a run of `openssl` fails or the planned configuration is not written.
  bool GenerateCertificate(const std::string& common_name, const std::string& organisation,
                           const std::string& email_address);

  LVStorageSettings m_settings;

 private:
  ConfigurationManager() = default;

  bool m_initialized = false;
  int LogLevel = 1;
  std::string m_configFilePath;
  std::string m_plannedConfigPath;
};

// `name` in the CIM server's home: "%PEGASUS_HOME%/" + name with the variable expanded (an
// unset one stays literal). False when the expansion is empty or longer than 32767 characters.
bool ExpandHomePath(const std::string& name, std::string* path);

// The local host name into `buffer` (at most size - 1 characters and a NUL). False when the
// system gives none or it does not fit.
bool GetLocalHostName(char* buffer, std::size_t size);
