#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class WizardPageDescriptor;

// The configuration of a described console command: the wizard pages (child "page" elements of
// its "configuration" element, in document order) from which the console builds the pages of a
// property sheet. Only descriptors that loaded are kept. Read once with the command's
// description and only read afterwards; user-interface thread.
class CommandConfiguration : public ISerializable {
 public:
  static std::string GetElementName() { return "configuration"; }

  CommandConfiguration();
  ~CommandConfiguration() override;
  // Configurations are only read.
  bool Save(const xml::XmlElement&) const override { return true; }
  // Replaces the pages with those of `element`'s "page" children (any case); an invalid
  // element leaves the list empty (false).
  bool Load(const xml::XmlElement& element) override;
  bool HasPages() const { return !pages_.empty(); }
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  // The page at `index`; raises std::out_of_range outside 0 .. GetPageCount() - 1.
  SharedPtr<WizardPageDescriptor> GetPage(int index) const;

 private:
  std::vector<SharedPtr<WizardPageDescriptor>> pages_;
};
