// Hand-made reply elements for the record tests.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "automation/model/servers/lv_host_id.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

// The document element of `text`; a text that does not parse fails the test.
inline xml::XmlElement Element(std::string_view text) {
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(text)) << text;
  return document.GetRoot();
}

// The server that the hand-made records come from.
inline const lumivanex::LVHostID kHost("SRV", "10.0.0.5", "3261");
