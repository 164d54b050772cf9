/*
 * Checks the resource manager and the visual-style property reader against small files written to
 * a temporary folder. The current manager is shared by the whole process, so every test ends by
 * closing it and the next one starts with none installed. The property test works from file paths
 * alone and expects an empty answer for whatever is absent or unreadable.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/os/tests/temp_folder.h"
#include "platform/ui/xml_resources/visual_style.h"
#include "platform/ui/xml_resources/xml_resource_manager.h"

namespace {

class XmlResourcesTest : public ::testing::Test {
 protected:
  void TearDown() override { ui::CloseResourceManager(); }

  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = folder_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is returned.
    std::ofstream(path) << content;
    return path;
  }

  os::testing::TempFolder folder_;
};

// Besides plain entries it holds the odd ones the reader must get over: a repeated id, an id that
// is no number, character references and an element of an unknown kind with a child.
constexpr const char* kGerman = R"(<?xml version="1.0" encoding="utf-8"?>
<resources language="de-de">
  <string id="57344">Abbrechen</string>
  <string id="57344">second entry of the id</string>
  <string id="not-a-number">ignored</string>
  <string id="57345">Schlie&#223;en &amp; Weiter</string>
  <dialog id="9000" caption="Suchen">
    <control id="1" text="Weitersuchen"/>
    <control id="2" text="Gro&#223;-/Kleinschreibung"/>
  </dialog>
  <unknown id="1"><nested/></unknown>
</resources>)";

TEST_F(XmlResourcesTest, AResourceFileGivesTheKitsTextsById) {
  const ui::XmlResourceManager manager(Write("Language_sysdlg_german.xml", kGerman));
  ASSERT_TRUE(manager.IsLoaded());
  EXPECT_EQ(manager.GetLanguage(), "de-de");
  // The sharp s is the bytes C3 9F in UTF-8. Its literal is split there because the "e" that
  // follows would be read as another hexadecimal digit.
  const struct {
    std::optional<std::string> found;
    const char* expected;  // null: none
  } cases[] = {
      {manager.LoadString(57344), "Abbrechen"},
      {manager.LoadString(57345), "Schlie\xC3\x9F" "en & Weiter"},
      {manager.LoadString(1), nullptr},
      {manager.GetDialogCaption(9000), "Suchen"},
      {manager.GetDialogCaption(9001), nullptr},
      {manager.GetControlText(9000, 1), "Weitersuchen"},
      {manager.GetControlText(9000, 3), nullptr},
      {manager.GetControlText(1, 1), nullptr},
  };
  for (const auto& c : cases) {
    if (c.expected == nullptr) {
      EXPECT_FALSE(c.found.has_value()) << c.found.value_or("");
    } else {
      EXPECT_EQ(c.found.value_or("<none>"), c.expected);
    }
  }
}

TEST_F(XmlResourcesTest, OnlyALoadedManagerIsInstalled) {
  EXPECT_EQ(ui::GetResourceManager(), nullptr);
  ASSERT_TRUE(ui::SetResourceManager(
      std::make_unique<ui::XmlResourceManager>(Write("german.xml", kGerman))));
  const auto installed = ui::GetResourceManager();
  ASSERT_NE(installed, nullptr);

  // One text that breaks off inside string 1, one with another root and one that is empty. The
  // first reaches a string entry before the error, so LoadString(1) also checks that the
  // constructor drops what was read.
  const char* broken[] = {"<resources><string id=\"1\">open", "<other/>", ""};
  for (const char* content : broken) {
    auto manager = std::make_unique<ui::XmlResourceManager>(Write("broken.xml", content));
    EXPECT_FALSE(manager->IsLoaded()) << content;
    EXPECT_FALSE(manager->LoadString(1)) << content;
    EXPECT_FALSE(ui::SetResourceManager(std::move(manager))) << content;
    EXPECT_EQ(ui::GetResourceManager(), installed) << "the current manager stays";
  }
  EXPECT_FALSE(ui::SetResourceManager(
      std::make_unique<ui::XmlResourceManager>(folder_ / "missing.xml")));
  EXPECT_FALSE(ui::SetResourceManager(nullptr));

  // The test still holds its own shared pointer, so closing gives up only the global reference and
  // the lookup below must go on working.
  ui::CloseResourceManager();
  EXPECT_EQ(ui::GetResourceManager(), nullptr);
  EXPECT_EQ(installed->LoadString(57344).value_or(""), "Abbrechen")
      << "a holder keeps the manager it took";
}

TEST_F(XmlResourcesTest, VisualStylesNameThemselvesInTheirDocumentation) {
  // The DisplayName in the colours section stands first, so a search that ignored sections would
  // return the wrong text.
  const std::string style = Write("Office2016.cjstyles", R"(<visualStyle>
  <colors><property name="DisplayName">not documentation</property></colors>
  <documentation>
    <property name="Author">Lumivane</property>
    <property name="DisplayName">Office 2016 Blue</property>
  </documentation>
</visualStyle>)");
  const std::string undocumented =
      Write("Plain.cjstyles", "<visualStyle><documentation/></visualStyle>");
  const std::string notAStyle = Write("Other.cjstyles", "<resources/>");
  // The length is given because the first byte is zero, which would end a plain C string at once
  // and leave the file empty.
  const std::string binary = Write("Binary.cjstyles", std::string("\x00\x01\x02", 3));
  const struct {
    std::string path;
    const char* name;
    const char* value;
  } cases[] = {
      {style, "DisplayName", "Office 2016 Blue"},
      {style, "Author", "Lumivane"},
      {style, "displayname", ""},
      {style, "Version", ""},
      {undocumented, "DisplayName", ""},
      {notAStyle, "DisplayName", ""},
      {binary, "DisplayName", ""},
      {folder_ / "missing.cjstyles", "DisplayName", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::GetVisualStyleDocumentationProperty(c.path, c.name), c.value)
        << c.path << " " << c.name;
  }
}

}  // namespace
