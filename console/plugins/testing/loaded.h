#pragma once

// A part of a description read from a text, as the description tests write them.

#include <string>

#include <gtest/gtest.h>

#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

namespace plugins_testing {

// A `T` loaded from the root element of `text` (which must parse).
template <class T>
T Loaded(const std::string& text) {
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(text)) << text;
  T object;
  object.Load(document.GetRoot());
  return object;
}

}  // namespace plugins_testing
