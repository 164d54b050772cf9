#pragma once

#include <string>

namespace xml {
class XmlElement;
}

// The interfaces by which console objects show themselves, save themselves as XML and hand
// their values to commands. Each holds pure virtual operations only; implementations state their
// own thread rules.

// An object with a text to show the user.
class IPersistItem {
 public:
  virtual ~IPersistItem() = default;
  // The value as shown to the user.
  virtual std::string GetValueText() const = 0;
};

// An object that writes itself into an XML element and reads itself back from one.
class ISerializable {
 public:
  virtual ~ISerializable() = default;
  // Writes the object into `element` (the handle is copied; the element itself changes).
  virtual bool Save(const xml::XmlElement& element) const = 0;
  // Reads the object from `element`; an empty element reads nothing.
  virtual bool Load(const xml::XmlElement& element) = 0;
};

// A value that goes into control commands and files as text.
class IResponseParameter {
 public:
  virtual ~IResponseParameter() = default;
  // Sets the element's text to the value's command text.
  virtual void WriteText(const xml::XmlElement& element) const = 0;
  // The value's command text.
  virtual std::string GetText() const = 0;
};
