#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

// One initiator connected to a target, by the name the server reports (an iSCSI qualified
// name). Names compare exactly, with case. A plain value shared through SharedPtr.
class Initiator {
 public:
  explicit Initiator(std::string name) : name_(std::move(name)) {}
  virtual ~Initiator() = default;
  virtual bool IsNamed(const std::string& name) const { return name_ == name; }
  virtual bool IsSameInitiator(const SharedPtr<Initiator>& other) const {
    return other.Get() != nullptr && other->name_ == name_;
  }
  const std::string& GetName() const { return name_; }

 private:
  std::string name_;
};

// An initiator named by the element's text; empty for an empty text or an invalid element.
SharedPtr<Initiator> CreateInitiatorFromXml(const xml::XmlElement& element);
