#pragma once

#include "console/services/options/base_configuration_options.h"

// The "storageServers" section: the backup product's list of backup servers, read into and
// written from the console's backup servers' list (BackupServersStorage), one "storageServer"
// per server. Load and Save always answer true.
class OptionsQuarlen : public BaseConfigurationOptions {
 public:
  std::string GetSectionName() const override { return "storageServers"; }
  // Adds the element's servers to the list; servers already listed stay.
  bool Load(const xml::XmlElement& element) override;
  // Appends "storageServers" holding every listed server.
  bool Save(const xml::XmlElement& parent) const override;
  void SetDefaults() override {}
};
