#pragma once

// The fixture of the tests that load descriptions from files: a plug-in folder of the test's
// own (holding an icon "i.png"), the console's description schema, the console log in the
// test's folder, and the device parameter references of the wizard engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "build_tree_paths.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/loader/plugin_descriptions.h"
#include "console/services/log_manager.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "foundation/xml/document.h"
#include "platform/os/resources.h"
#include "platform/os/tests/temp_folder.h"

namespace plugins_testing {

inline const std::string kIconPng =
    std::string(LUMIVANE_SOURCE_DIR) + "/console/plugins/loader/tests/modules/described_large.png";

class DescriptionFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWizardExpressionItems();
    GetLogManager().Open("lvconsolelog.descriptions.log", folder_.path() + "/logs/", false);
    schema_.Create();
    const auto text = os::FindOwnResource("XML", 286);
    ASSERT_TRUE(text.has_value());
    ASSERT_TRUE(schema_.LoadXml(*text));
    std::filesystem::create_directories(Folder());
    std::filesystem::copy_file(kIconPng, Folder() + "i.png");
  }
  void TearDown() override { ReleaseLogManager(); }

  // Writes `text` as the plug-in folder's file `name` and loads it as a description file.
  std::unique_ptr<GenericPlugin> LoadFile(const std::string& name, const std::string& text) {
    Write(name, text);
    return std::unique_ptr<GenericPlugin>(LoadPluginFromXmlFile(Folder(), name, &schema_));
  }
  void Write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(Folder() + name).parent_path());
    std::ofstream(Folder() + name, std::ios::binary) << text;
  }
  std::string Folder() const { return folder_.path() + "/plugin/"; }
  // The console log so far (the log is closed to read it).
  std::string LogText() {
    ReleaseLogManager();
    std::ifstream in(folder_.path() + "/logs/lvconsolelog.descriptions.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  os::testing::TempFolder folder_;
  xml::XmlDocument schema_;
};

}  // namespace plugins_testing
