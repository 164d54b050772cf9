#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/services/options/options_view.h"
#include "console/services/options/options_wizard.h"
#include "options_test_support.h"

namespace {

using options_testing::LoadFrom;
using options_testing::Saved;
using options_testing::TempFolder;

LoadedPluginsSource Plugins(std::vector<LoadedPlugin> plugins) {
  return [plugins] { return plugins; };
}

const std::vector<LoadedPlugin> kLoaded = {
    {11111, "RamDisk"},      {11115, "ImageFile"},      {11121, "HAImage"},
    {11125, "DedupDisk"},    {11122, "OldDedupDisk"},   {20000, "TapeLibrary"},
    {99999, "Unknown plugin"}, {30000, "QuarlenPlugin"},
};

TEST(OptionsView, DefaultsAreSavedUnderTheirElements) {
  TempFolder styles;
  OptionsView section(styles.Path());
  section.EnsureDefaults();
  EXPECT_EQ(Saved(section),
            R"(<view><skin name=""/><tree width="100"/>)"
            R"(<toolbar visible="1" textPosition="4" showToolsToolbar="0"/>)"
            R"(<quickToolbar visible="0" textPosition="3"><buttons/></quickToolbar>)"
            R"(<window width="300" height="300" posx="20" posy="20" maximize="false"/>)"
            R"(<pane width="200" height="400"/><secondpane width="200" height="200"/>)"
            R"(<ColumnStyle flat="0"/><wizard aeroStyleAllowed="1"/></view>)");
  EXPECT_FALSE(section.IsChanged());
  EXPECT_EQ(section.GetACLPageOptions().GetFont().height, 13);
  EXPECT_EQ(section.GetACLPageOptions().GetFont().weight, 600);
  EXPECT_EQ(section.GetACLPageOptions().GetFont().faceName, "Segoe UI");
  EXPECT_EQ(section.GetMarkupDarkBlue(), 0x8C0000u);
  EXPECT_EQ(section.GetHostConfigurationPageOptions().GetControlWidth(), 350);
}

TEST(OptionsView, AFileIsReadAsTheConsoleExpectsIt) {
  TempFolder styles;
  OptionsView section(styles.Path());
  section.SetLoadedPluginsSource(Plugins(kLoaded));
  section.EnsureDefaults();
  section.SetSkin({"Office.cjstyles", "Office"});
  LoadFrom(section,
           R"(<view><skin name="Office.cjstyles"/><tree width="-5"/>)"
           R"(<toolbar visible="0" textPosition="2" showToolsToolbar="yes"/>)"
           R"(<quickToolbar visible="1" textPosition="1"><buttons>)"
           R"(<button plugins="TapeLibrary" used="1"/><button plugins="RamDisk" used="0"/>)"
           R"(<button plugins="NotLoaded" used="1"/></buttons></quickToolbar>)"
           R"(<window width="1024" height="768" posx="-8" posy="4294967288" maximize="TRUE"/>)"
           R"(<pane width="250"/><ColumnStyle flat="true"/><wizard aeroStyleAllowed="0"/></view>)");
  EXPECT_TRUE(section.HasNoSkin()) << "the console always starts without a skin";
  EXPECT_EQ(section.GetTreeWidth(), -5);
  EXPECT_FALSE(section.IsToolbarVisible());
  EXPECT_TRUE(section.IsToolsToolbarShown());
  EXPECT_FALSE(section.IsQuickToolbarVisible()) << "the quick toolbar starts hidden";
  EXPECT_EQ(section.GetQuickToolbarTextPosition(), 1);
  EXPECT_EQ(section.IsPluginUsed("TapeLibrary"), 1);
  EXPECT_EQ(section.IsPluginUsed("RamDisk"), 0);
  EXPECT_EQ(section.IsPluginUsed("NotLoaded"), 0);
  EXPECT_EQ(section.GetWindowPosX(), -8);
  EXPECT_EQ(section.GetWindowPosY(), -8) << "the unsigned form of a negative value";
  EXPECT_TRUE(section.IsWindowMaximized());
  EXPECT_EQ(section.GetPaneWidth(), 250);
  EXPECT_EQ(section.GetPaneHeight(), 400) << "a missing attribute takes its default";
  EXPECT_EQ(section.GetSecondPaneWidth(), 200) << "a missing child keeps its value";
  EXPECT_TRUE(section.IsColumnStyleFlat());
  EXPECT_FALSE(section.IsWizardAeroStyleAllowed());

  const std::string saved = Saved(section);
  EXPECT_NE(saved.find(R"(<tree width="4294967291"/>)"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"(posx="-8" posy="-8")"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("NotLoaded"), std::string::npos) << "unknown buttons are dropped";
  OptionsView reread(styles.Path());
  reread.SetLoadedPluginsSource(Plugins(kLoaded));
  reread.EnsureDefaults();
  LoadFrom(reread, saved);
  EXPECT_EQ(reread.GetTreeWidth(), -5) << "the written form reads back as the same width";
  EXPECT_EQ(Saved(reread), saved);
}

TEST(OptionsView, OnlyTrueInAnyCaseMaximisesTheWindow) {
  const struct {
    const char* maximize;
    bool maximized;
  } cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {"1", false},
               {"yes", false}, {"", false},    {"false", false}};
  for (const auto& c : cases) {
    OptionsView section("");
    section.EnsureDefaults();
    LoadFrom(section, std::string(R"(<view><window maximize=")") + c.maximize + R"("/></view>)");
    EXPECT_EQ(section.IsWindowMaximized(), c.maximized) << c.maximize;
  }
}

TEST(OptionsView, TheQuickToolbarListsTheLoadedDevicePlugins) {
  OptionsView section("");
  section.EnsureDefaults();
  EXPECT_TRUE(section.GetPluginsUsed()->empty()) << "no plug-in is loaded yet";
  const auto before = section.GetPluginsUsed();

  section.SetLoadedPluginsSource(Plugins(kLoaded));
  section.ResetPluginsUsed();
  EXPECT_TRUE(before->empty()) << "holders keep the table they took";
  const std::map<std::string, int32_t> expected = {
      {"RamDisk", 1}, {"ImageFile", 1}, {"HAImage", 1}, {"DedupDisk", 1}, {"TapeLibrary", 0}};
  EXPECT_EQ(*section.GetPluginsUsed(), expected);
  section.SetPluginUsed("TapeLibrary", 1);
  section.SetPluginUsed("Unknown plugin", 1);
  EXPECT_EQ(section.IsPluginUsed("TapeLibrary"), 1);
  EXPECT_EQ(section.IsPluginUsed("Unknown plugin"), 0) << "names outside the table are ignored";
}

TEST(OptionsView, SettersMarkTheSectionChangedWhereTheySay) {
  OptionsView section("");
  section.EnsureDefaults();
  section.SetToolbarTextPosition(1);
  section.SetColumnStyleFlat(true);
  section.SetSkin({"a.cjstyles", "A"});
  EXPECT_FALSE(section.IsChanged());
  section.ResetSkin("other.cjstyles");
  EXPECT_TRUE(section.IsChanged());
  EXPECT_EQ(section.GetSkin(), "a.cjstyles") << "a non-empty text changes no skin";
  section.ResetSkin("");
  EXPECT_TRUE(section.HasNoSkin());

  OptionsView window("");
  window.SetWindowPosX(5);
  EXPECT_TRUE(window.IsChanged());
}

TEST(OptionsView, SkinsAreListedFromTheStylesFolder) {
  TempFolder styles;
  styles.Write("Office2016.cjstyles",
               R"(<visualStyle><documentation><property name="DisplayName">Office 2016)"
               R"(</property></documentation></visualStyle>)");
  styles.Write("Plain.cjstyles", "<visualStyle/>");
  styles.Write("readme.txt", "not a skin");
  styles.Write("Folder.cjstyles/inner", "a folder is no skin");
  OptionsView section(styles.Path());
  section.EnsureDefaults();
  ASSERT_EQ(section.GetSkins().size(), 2u);
  EXPECT_EQ(section.GetSkins()[0].fileName, "Office2016.cjstyles");
  EXPECT_EQ(section.GetSkins()[0].displayName, "Office 2016");
  EXPECT_EQ(section.GetSkins()[1].fileName, "Plain.cjstyles");
  EXPECT_EQ(section.GetSkins()[1].displayName, "Plain") << "the file title names it";

  OptionsView none(styles.Path() + "missing/");
  none.EnsureDefaults();
  EXPECT_TRUE(none.GetSkins().empty());
}

TEST(OptionsWizard, SystemGroupsAreFoundByKindAndId) {
  OptionsWizard section;
  section.EnsureDefaults();
  const struct {
    int32_t kind;
    int32_t id;
    bool found;
    int32_t value;
    const char* caption;
    const char* description;
  } cases[] = {
      {0, 1, true, 1, "IDS_DEVGRP_HARD_DISK_CAPTION", "IDS_DEVGRP_HARD_DISK_DESCRIPTION"},
      {0, 2, true, 2, "IDS_DEVGRP_TAPE_DISK_CAPTION", "IDS_DEVGRP_TAPE_DISK_DESCRIPTION"},
      {0, 3, true, 3, "IDS_DEVGRP_OPTICAL_DISK_CAPTION", "IDS_DEVGRP_OPTICAL_DISK_DESCRIPTION"},
      {0, 4, false, 0, "", ""},
      {1, 2, false, 0, "", ""},
  };
  for (const auto& c : cases) {
    int32_t value = -1;
    std::string caption = "old";
    std::string description = "old";
    EXPECT_EQ(section.FindSystemGroup(c.kind, c.id, value, caption, description), c.found);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(description, c.description);
  }
  EXPECT_EQ(Saved(section), "") << "the wizard section writes nothing";
}

}  // namespace
