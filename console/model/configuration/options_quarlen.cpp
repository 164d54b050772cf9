#include "console/model/configuration/options_quarlen.h"

#include "foundation/xml/element.h"

bool OptionsQuarlen::Load(const xml::XmlElement& element) {
  if (element.IsValid()) read_ = RetainedElement(element);
  return true;
}

bool OptionsQuarlen::Save(const xml::XmlElement& parent) const {
  if (read_.IsEmpty()) {
    AppendSectionElement(parent);
  } else {
    read_.AppendTo(parent);
  }
  return true;
}
