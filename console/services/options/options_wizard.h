#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/services/options/base_configuration_options.h"
#include "console/services/options/retained_element.h"
#include "foundation/memory/shared_ptr.h"

// The wizard section (element "wizards"): the system device groups that the add-device wizard
// offers, each with its message keys. The groups are not kept in the file; an element that a
// file holds is written back unchanged, and none is written otherwise.
class OptionsWizard : public BaseConfigurationOptions {
 public:
  struct SystemGroupDescriptor {
    int32_t groupId = 0;
    // The value the add-device wizard step that shows the group takes as its own.
    int32_t groupValue = 0;
    std::string captionKey;
    std::string descriptionKey;
  };

  OptionsWizard() = default;

  std::string GetSectionName() const override { return "wizards"; }
  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement& parent) const override;
  // The hard disk, tape and optical disk groups (ids and values 1, 2, 3).
  void SetDefaults() override;

  // Sets `groupValue` to 0 and empties both keys, then, for kind 0 and a known id, gives that
  // group's value and keys and answers true; answers false for any other kind or id.
  bool FindSystemGroup(int32_t groupKind, int32_t groupId, int32_t& groupValue,
                       std::string& captionKey, std::string& descriptionKey) const;

 private:
  std::vector<SharedPtr<SystemGroupDescriptor>> groups_;
  RetainedElement read_;
};
