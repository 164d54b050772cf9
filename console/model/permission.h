#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/text_compare.h"

namespace xml {
class XmlElement;
}

// What the model reads of a CHAP permission of a server: the interface that a target hands
// out, and the record the target's list holds (its name and the target it applies to, empty
// for a permission of the whole server). The access-rule pages read and edit the rest.
class IPermission {
 public:
  virtual ~IPermission() = default;
  virtual std::string GetName() const = 0;
  virtual std::string GetTargetName() const = 0;
};

class Permission : public IPermission {
 public:
  Permission(std::string name, std::string targetName)
      : name_(std::move(name)), targetName_(std::move(targetName)) {}
  std::string GetName() const override { return name_; }
  std::string GetTargetName() const override { return targetName_; }
  bool IsValid() const { return !name_.empty(); }
  // The permission applies to the whole server, not to one target.
  bool AppliesToServer() const { return targetName_.empty(); }
  // The name equals `name` ignoring case.
  bool IsNamed(const std::string& name) const { return EqualsIgnoringCase(name_, name); }

 private:
  std::string name_;
  std::string targetName_;
};

// Builds a permission from one "Permission" element of a "GetListPermissions" reply: its CHAP
// name ("chapName") and its target ("TargetName", empty for the whole server). Empty for an
// invalid element; any input is safe.
SharedPtr<Permission> CreatePermissionFromXml(const xml::XmlElement& element);
