#pragma once

#include <string>

#include "foundation/values/persistence.h"

// The description of one wizard of a plug-in description (`wizard`), as far as the plug-in
// reads it: its name (the key under which the plug-in keeps it), the device type it creates and
// its default help id. Its pages, commands and validators are the wizard engine's. Immutable
// after loading; user-interface thread.
class WizardDescriptor : public ISerializable {
 public:
  bool Save(const xml::XmlElement&) const override { return true; }
  // `name`, `deviceType` and `defaultHelpID`; false for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  // Loaded and named; the plug-in keeps no other descriptor.
  bool IsLoaded() const { return loaded_ && !name_.empty(); }

  const std::string& GetName() const { return name_; }
  const std::string& GetDeviceType() const { return deviceType_; }
  const std::string& GetDefaultHelpID() const { return defaultHelpId_; }

 private:
  bool loaded_ = false;
  std::string name_;
  std::string deviceType_;
  std::string defaultHelpId_;
};
