#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class WizardPageDescriptor;

// The configuration pages of a console command: the "page" children of its "configuration"
// element, each a wizard page description, in document order. Read once with its description
// and never written; the plug-in builds the pages of a command's configuration sheet from it.
// User-interface thread.
class CommandConfiguration : public ISerializable {
 public:
  static constexpr char kElementName[] = "configuration";

  CommandConfiguration();
  ~CommandConfiguration() override;

  bool Save(const xml::XmlElement&) const override { return true; }
  // Replaces the pages by the element's "page" children (any letter case) that read as loaded
  // descriptions; other children are passed over.
  bool Load(const xml::XmlElement& element) override;
  bool HasPages() const { return !pages_.empty(); }
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  // Raises std::invalid_argument outside the pages.
  SharedPtr<WizardPageDescriptor> GetPage(int index) const;

 private:
  std::vector<SharedPtr<WizardPageDescriptor>> pages_;
};
