#pragma once

#include <optional>
#include <string>

#include "console/services/options/base_configuration_options.h"
#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_port_number.h"

// The connections section (element "connections", with "connectionsGroups" and "targetGroups"
// beside it): the defaults of new server connections. The default login name and password are
// kept in the file, the password in the stored-password form of connection passwords; the
// addresses and ports are fixed.
//
// The default password starts as the installation's setting DefaultConnectionPassword (there is
// none when it is absent). A stored password that cannot be decrypted here (no pass phrase, or
// one that yields nothing) is never used as the password and is written back as it was read; a
// password the file holds in plain text is used and written back protected, or as it was when
// there is no pass phrase to protect it with.
class OptionsConnections : public BaseConfigurationOptions {
 public:
  OptionsConnections();

  std::string GetSectionName() const override { return "connections"; }
  bool Load(const xml::XmlElement& element) override;
  // The "connections" element with the default login, then empty "connectionsGroups" and
  // "targetGroups" elements beside it.
  bool Save(const xml::XmlElement& parent) const override;
  // Every value is set at construction.
  void SetDefaults() override {}

  WWTIPAddress GetDefaultServerAddress() const { return defaultServerAddress_; }
  ZIZPortNumber GetDefaultServerPort() const { return defaultServerPort_; }
  WWTIPAddress GetDefaultIsnsAddress() const { return defaultIsnsAddress_; }
  ZIZPortNumber GetDefaultIsnsPort() const { return defaultIsnsPort_; }
  ZIZPortNumber GetServiceChannelPort() const { return serviceChannelPort_; }
  const std::string& GetDefaultLoginName() const { return defaultLoginName_; }
  // The password in clear; the installation's default when the file's cannot be decrypted.
  const std::string& GetDefaultPassword() const { return defaultPassword_; }

 private:
  WWTIPAddress defaultServerAddress_{127, 0, 0, 1};
  WWTIPAddress defaultIsnsAddress_{127, 0, 0, 1};
  ZIZPortNumber defaultServerPort_{3261};
  ZIZPortNumber defaultIsnsPort_{3205};
  ZIZPortNumber serviceChannelPort_{3262};
  std::string defaultLoginName_ = "root";
  std::string installationPassword_;
  std::string defaultPassword_;
  // The file's DefaultPassword text, written back when the password cannot be protected here.
  std::optional<std::string> passwordAsRead_;
  bool passwordUsable_ = true;
};
