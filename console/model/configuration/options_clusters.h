#pragma once

#include "console/services/options/base_configuration_options.h"

// The "clusters" section: carries the console's clusters (ClustersStorage), which it writes on
// every save, also when there are none. The clusters are never read back: the console rebuilds
// them from its servers. Load and Save always answer true.
class OptionsClusters : public BaseConfigurationOptions {
 public:
  std::string GetSectionName() const override { return "clusters"; }
  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement& parent) const override;
  void SetDefaults() override {}
};
