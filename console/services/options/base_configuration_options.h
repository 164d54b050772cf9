#pragma once

#include <string>

namespace xml {
class XmlElement;
}

// The base of every options section of the console configuration file: a section names its
// element under the file's root, reads itself from that element, writes itself into a new one
// and knows its defaults. The configuration manager creates each section once, calls
// EnsureDefaults, then Load with the section's element when the file has one, and Save into a
// new document whenever it writes the file (which it always writes whole, whatever IsChanged
// says).
//
// Load and Save answer true in every case; an XML error raised by the element wrapper reaches
// the caller. Sections take no lock: the configuration manager and the console's windows use
// them on the user-interface thread.
class BaseConfigurationOptions {
 public:
  BaseConfigurationOptions() = default;
  virtual ~BaseConfigurationOptions() = default;
  BaseConfigurationOptions(const BaseConfigurationOptions&) = delete;
  BaseConfigurationOptions& operator=(const BaseConfigurationOptions&) = delete;

  // The section's element name.
  virtual std::string GetSectionName() const = 0;
  // Reads the section from its own element; an empty element changes nothing.
  virtual bool Load(const xml::XmlElement& element) = 0;
  // When `parent` is valid, appends the section's element to it and writes the section there.
  virtual bool Save(const xml::XmlElement& parent) const = 0;
  // Puts the section's defaults in place.
  virtual void SetDefaults() = 0;
  // SetDefaults once: the first call puts the defaults in place, later calls do nothing.
  virtual void EnsureDefaults();
  // Whether a setter that marks the section changed has run.
  virtual bool IsChanged() const { return changed_; }

 protected:
  void MarkChanged() { changed_ = true; }
  bool IsInitialised() const { return initialised_; }
  void MarkInitialised() { initialised_ = true; }
  // The section's new element under `parent`; an empty element when `parent` is empty.
  xml::XmlElement AppendSectionElement(const xml::XmlElement& parent) const;

 private:
  bool changed_ = false;
  bool initialised_ = false;
};
