#pragma once

#include <optional>
#include <string>

#include "console/model/connections_storage.h"
#include "console/model/saved_secret.h"
#include "console/services/options/base_configuration_options.h"
#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_port_number.h"

// The connections section (element "connections", with "connectionsGroups" and "targetGroups"
// beside it): the defaults of new server connections, and the saved connections of the
// connection store with their server and target groups. The default login name and password are
// kept as attributes, the password sealed (SavedSecret); the addresses and ports are fixed.
//
// The default password starts as the installation's setting DefaultConnectionPassword (there is
// none when it is absent). The environment variable LUMIVANE_CONTROL_PASSWORD, when set, is the
// default password whatever the installation or the file say (a local node started beside the
// console hands its password over that way, never on a command line). A stored password that cannot be turned back here is never used as
// the password and is written back as it was read; one the file holds in clear or in the older
// "0b" form is used and written back sealed. The configuration manager installs the section as
// the store's default login source.
class OptionsConnections : public BaseConfigurationOptions, public IDefaultLoginSource {
 public:
  OptionsConnections();

  std::string GetSectionName() const override { return "connections"; }
  // Reads the attributes, then hands the element to the connection store, which reads the
  // "connection" children. (The configuration manager reads the groups after it.)
  bool Load(const xml::XmlElement& element) override;
  // The "connections" element with the default login and the store's persistent connections,
  // then "connectionsGroups" and "targetGroups" of the groups manager beside it.
  bool Save(const xml::XmlElement& parent) const override;
  // Every value is set at construction.
  void SetDefaults() override {}

  WWTIPAddress GetDefaultServerAddress() const { return defaultServerAddress_; }
  ZIZPortNumber GetDefaultServerPort() const { return defaultServerPort_; }
  WWTIPAddress GetDefaultIsnsAddress() const { return defaultIsnsAddress_; }
  ZIZPortNumber GetDefaultIsnsPort() const { return defaultIsnsPort_; }
  ZIZPortNumber GetServiceChannelPort() const { return serviceChannelPort_; }
  const std::string& GetDefaultLoginName() const override { return defaultLoginName_; }
  // The password in clear; the installation's default when the file's cannot be turned back.
  const std::string& GetDefaultPassword() const override;
  // The login an appliance's service channel takes after the auto-connect of the command line's
  // server: the installation's settings ApplianceLoginName and ApplianceLoginPassword, shipped
  // as "root" and, without a password setting, the default password.
  const std::string& GetApplianceLoginName() const { return applianceLoginName_; }
  const std::string& GetApplianceLoginPassword() const;

 private:
  WWTIPAddress defaultServerAddress_{127, 0, 0, 1};
  WWTIPAddress defaultIsnsAddress_{127, 0, 0, 1};
  ZIZPortNumber defaultServerPort_{3261};
  ZIZPortNumber defaultIsnsPort_{3205};
  ZIZPortNumber serviceChannelPort_{3262};
  std::string defaultLoginName_ = "root";
  std::optional<std::string> handedPassword_;  // from the environment; wins over the file's
  std::string installationPassword_;
  SavedSecret defaultPassword_;
  std::string applianceLoginName_;
  std::optional<std::string> appliancePassword_;
};
