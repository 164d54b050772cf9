/*
 * Answers lookups of the built-in device groups and carries the section's file element from load
 * to save. The two halves share nothing: groups_ is filled by SetDefaults alone, so
 * FindSystemGroup finds no group before that has run, while Load and Save touch only read_.
 */
#include "console/services/options/options_wizard.h"

#include "foundation/xml/element.h"

void OptionsWizard::SetDefaults() {
  // Without this a second call would list the three groups twice.
  groups_.clear();
  const SystemGroupDescriptor defaults[] = {
      {1, 1, "IDS_DEVGRP_HARD_DISK_CAPTION", "IDS_DEVGRP_HARD_DISK_DESCRIPTION"},
      {2, 2, "IDS_DEVGRP_TAPE_DISK_CAPTION", "IDS_DEVGRP_TAPE_DISK_DESCRIPTION"},
      {3, 3, "IDS_DEVGRP_OPTICAL_DISK_CAPTION", "IDS_DEVGRP_OPTICAL_DISK_DESCRIPTION"},
  };
  for (const SystemGroupDescriptor& group : defaults) {
    groups_.push_back(SharedPtr<SystemGroupDescriptor>(new SystemGroupDescriptor(group)));
  }
}

bool OptionsWizard::FindSystemGroup(int32_t groupKind, int32_t groupId, int32_t& groupValue,
                                    std::string& captionKey,
                                    std::string& descriptionKey) const {
  groupValue = 0;
  captionKey.clear();
  descriptionKey.clear();
  if (groupKind != 0) return false;
  for (const auto& group : groups_) {
    if (group->groupId != groupId) continue;
    groupValue = group->groupValue;
    captionKey = group->captionKey;
    descriptionKey = group->descriptionKey;
    return true;
  }
  return false;
}

bool OptionsWizard::Load(const xml::XmlElement& element) {
  // An invalid element leaves the one kept earlier, which Save then still writes.
  if (element.IsValid()) read_ = RetainedElement(element);
  return true;
}

bool OptionsWizard::Save(const xml::XmlElement& parent) const {
  read_.AppendTo(parent);
  return true;
}
