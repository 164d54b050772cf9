#pragma once

#include <cstdint>
#include <string>

#include "console/services/options/base_configuration_options.h"
#include "platform/os/naming_authority.h"

// The application section (element "application"): the console's language, the start-up
// switches of the command line, the auto-connect server, the support address, the backup
// engine's command time-out, the alias prefixes of the wizards, the prefix of the target names
// they generate and whether the replication
// manager serves RAM disks. Only the language, the time-out and the replication flag are kept in
// the file.
class OptionsApplication : public BaseConfigurationOptions {
 public:
  static constexpr int32_t kDefaultCommandTimeout = 60000;
  static constexpr int32_t kMinCommandTimeout = 20000;
  static constexpr int32_t kMaxCommandTimeout = 300000;

  OptionsApplication() = default;

  std::string GetSectionName() const override { return "application"; }
  // Reads "lang", "brevisk" (a time-out outside 20000..300000 ms becomes 60000) and
  // "allowReplicationManagerForRAM", and logs the time-out in force.
  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement& parent) const override;
  // The language "en-us", the support address of the installation's settings, the time-out
  // 60000, the three alias prefixes and the target-name prefix; the start-up switches keep their
  // values.
  void SetDefaults() override;

  const std::string& GetLanguage() const { return language_; }
  void SetLanguage(const std::string& language) { language_ = language; }
  bool IsSkinsAllowed() const { return skinsAllowed_; }
  void SetSkinsAllowed(bool allowed) { skinsAllowed_ = allowed; }
  bool IsTrayAllowed() const { return trayAllowed_; }
  void SetTrayAllowed(bool allowed) { trayAllowed_ = allowed; }
  bool IsAutoConnect() const { return autoConnect_; }
  void SetAutoConnect(bool autoConnect) { autoConnect_ = autoConnect; }
  int32_t GetAutoConnectPort() const { return autoConnectPort_; }
  void SetAutoConnectPort(int32_t port) { autoConnectPort_ = port; }
  const std::string& GetAutoConnectAddress() const { return autoConnectAddress_; }
  void SetAutoConnectAddress(const std::string& address) { autoConnectAddress_ = address; }
  // Milliseconds.
  int32_t GetCommandTimeout() const { return commandTimeout_; }
  const std::string& GetStorageAliasPrefix() const { return storageAliasPrefix_; }
  const std::string& GetL2CacheAliasPrefix() const { return l2CacheAliasPrefix_; }
  const std::string& GetTapeLibraryAliasPrefix() const { return tapeLibraryAliasPrefix_; }
  // What the target names the wizards generate begin with, before ":": the installation's
  // setting TargetNamePrefix when it is a well-formed IQN ("iqn." and then only a-z, 0-9, "-",
  // "." and ":", not ending in ":"), else the project's naming authority.
  const std::string& GetTargetNamePrefix() const { return targetNamePrefix_; }
  bool IsReplicationManagerForRamAllowed() const { return replicationManagerForRam_; }
  void SetReplicationManagerForRamAllowed(bool allowed) { replicationManagerForRam_ = allowed; }
  // The support address of a valid co-branding product, else the section's own.
  std::string GetSupportAddress() const;
  bool IsMaintenanceMode() const { return maintenanceMode_; }
  void SetMaintenanceMode(bool on) { maintenanceMode_ = on; }
  bool IsFullScreen() const { return fullScreen_; }
  void SetFullScreen(bool on) { fullScreen_ = on; }

 private:
  std::string language_ = "en-us";
  bool skinsAllowed_ = true;
  bool trayAllowed_ = true;
  bool autoConnect_ = false;
  std::string autoConnectAddress_ = "127.0.0.1";
  int32_t autoConnectPort_ = 0;
  std::string supportAddress_;
  int32_t commandTimeout_ = kDefaultCommandTimeout;
  std::string storageAliasPrefix_ = "Storage";
  std::string l2CacheAliasPrefix_ = "L2Storage";
  std::string tapeLibraryAliasPrefix_ = "VTL";
  std::string targetNamePrefix_ = os::kIqnNamingAuthority;
  bool replicationManagerForRam_ = false;
  bool maintenanceMode_ = false;
  bool fullScreen_ = false;
};
