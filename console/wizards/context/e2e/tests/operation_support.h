#pragma once

#include <cstdlib>
#include <string>

#include "console/controller/operations/console_operation.h"
#include "console/controller/operations/described/server_operation.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_transform.h"
#include "foundation/xml/document.h"
#include "platform/os/tests/temp_folder.h"

namespace operations_testing {

// What the console has in place before an operation runs: the command transforms, and the
// built-in English over configuration folders of the test's own.
inline void PrepareConsoleServices() {
  CLVConnectTransformTo::LoadTable();
  static os::testing::TempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
}

// The operation that `xml` (a "serverOperation" element) describes; a description that does
// not load fails the test.
inline void LoadOperation(ServerOperation& operation, const std::string& xml) {
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(xml)) << xml;
  ASSERT_TRUE(operation.Load(document.GetRoot())) << xml;
}

}  // namespace operations_testing
