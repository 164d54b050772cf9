#pragma once

#include <string>

#include "console/controller/operations/console_operation.h"
#include "console/services/operations/server_operation.h"
#include "foundation/xml/document.h"

namespace operations_testing {

// The operation that `xml` (a "serverOperation" element) describes; a description that does
// not load fails the test.
inline void LoadOperation(ServerOperation& operation, const std::string& xml) {
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(xml)) << xml;
  ASSERT_TRUE(operation.Load(document.GetRoot())) << xml;
}

}  // namespace operations_testing
