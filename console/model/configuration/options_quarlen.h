#pragma once

#include "console/services/options/retained_element.h"
#include "console/services/options/base_configuration_options.h"

// The "storageServers" section: the backup product's list of backup servers. Until the console
// holds that list itself, the section keeps the element a load read and writes it back unchanged
// (an empty "storageServers" when none was read), so no saved backup server is lost. Load and
// Save always answer true.
class OptionsQuarlen : public BaseConfigurationOptions {
 public:
  std::string GetSectionName() const override { return "storageServers"; }
  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement& parent) const override;
  void SetDefaults() override {}

 private:
  RetainedElement read_;
};
