#pragma once

#include <map>
#include <string>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

// One slot of a page's `in` or `out`: the element's own name (the result a coded page knows)
// and "saveIn", the execution-context parameter that holds its value. Valid when both are set.
class WizardPageParameter : public ISerializable {
 public:
  bool Save(const xml::XmlElement&) const override { return true; }
  // The element's name and "saveIn"; false for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  bool IsValid() const { return valid_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetSaveIn() const { return saveIn_; }

 private:
  bool valid_ = false;
  std::string name_;
  std::string saveIn_;
};

// The valid slots of a page's `in` or `out`, by name (a later one of the same name replaces an
// earlier one). Shared by every page made from one description; user-interface thread.
class WizardPageParametersCollection : public ISerializable {
 public:
  using Entries = std::map<std::string, SharedPtr<WizardPageParameter>>;

  bool Save(const xml::XmlElement&) const override { return true; }
  // Adds a slot for every valid child of `element`; the collection is not emptied first.
  bool Load(const xml::XmlElement& element) override;
  // The slot of that name; null when there is none.
  SharedPtr<WizardPageParameter> Find(const std::string& name) const;
  const Entries& GetEntries() const { return entries_; }

 private:
  Entries entries_;
};
