// Hand-made reply elements for the record tests.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

// The document element of `text`; a text that does not parse fails the test.
inline xml::XmlElement Element(std::string_view text) {
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(text)) << text;
  return document.GetRoot();
}
