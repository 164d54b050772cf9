#pragma once

#include <string>

namespace xml {
class XmlElement;
}

// An element of the configuration file that this console does not read, kept as it was read so
// that a save writes it back unchanged. A plain value; no lock.
class RetainedElement {
 public:
  RetainedElement() = default;
  // Keeps a copy of `element` (nothing for an invalid one).
  explicit RetainedElement(const xml::XmlElement& element);
  // Keeps an element given by its XML text.
  static RetainedElement FromXml(std::string xml) {
    RetainedElement kept;
    kept.xml_ = std::move(xml);
    return kept;
  }
  bool IsEmpty() const { return xml_.empty(); }
  const std::string& GetXml() const { return xml_; }
  // Appends the kept element to `parent`; nothing when none is kept or `parent` is invalid.
  void AppendTo(const xml::XmlElement& parent) const;

 private:
  std::string xml_;
};
