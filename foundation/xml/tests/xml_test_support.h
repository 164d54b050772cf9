#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "foundation/xml/document.h"

namespace xml::testing {

// A document parsed from `text`; the test fails when it does not parse.
inline XmlDocument Parsed(std::string_view text) {
  XmlDocument doc;
  doc.Create();
  EXPECT_TRUE(doc.LoadXml(text)) << doc.GetParseError().reason;
  return doc;
}

}  // namespace xml::testing
