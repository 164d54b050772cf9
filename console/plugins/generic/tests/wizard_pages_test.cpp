// The pages a plug-in builds for one of its described wizards: one generic page per page
// description (the schedule page for its class name), in order, without those the caller
// hides, and none for a name it does not describe.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "console/dialogs/snapshots/wizard_page_snapshots_scheduler.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/generic/tests/description_files_test_base.h"
#include "console/plugins/loader/plugin_descriptions.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_page.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "platform/ui/testing/test_application.h"

namespace {

constexpr const char* kWizardDescription =
    "<?xml version='1.0'?><lumiVanePlugin name='T' version='1.5' uid='502' description='d'>"
    "<resources><icons><icon id='I' sourceLink='i.png' width='16' height='16'/></icons></resources><devices/><deviceCreation/><wizards>"
    "<wizard name='WzAddEmptyTarget'><page name='first'/><page name='Second'/><page name='third'/></wizard>"
    "<wizard name='WzSchedule'><page name='when' className='WizardPageSnapshotsScheduler'/>"
    "<page name='other' className='wizardpagesnapshotsscheduler'/></wizard>"
    "</wizards></lumiVanePlugin>";

class DescribedWizardPagesTest : public plugins_testing::DescriptionFilesTest {};

TEST_F(DescribedWizardPagesTest, PagesInOrderWithoutTheHiddenOnes) {
  ui::testing::TestApplication();
  std::unique_ptr<GenericPlugin> plugin = LoadFile("wizards.plg", kWizardDescription);
  ASSERT_NE(plugin, nullptr) << LogText();
  const std::vector<std::string> hideSecond = {"SECOND"};
  const std::vector<std::string> hideNothing;
  struct Case {
    const char* wizard;
    const std::vector<std::string>* hidden;
    std::vector<std::string> pages;
  } cases[] = {
      {"WzAddEmptyTarget", nullptr, {"first", "Second", "third"}},
      {"WzAddEmptyTarget", &hideSecond, {"first", "third"}},
      {"WzAddEmptyTarget", &hideNothing, {"first", "Second", "third"}},
      {"wzaddemptytarget", nullptr, {}},
      {"Missing", nullptr, {}},
  };
  WizardExecutionContext context;
  for (const Case& c : cases) {
    WizardPagesRegistrator pages;
    EXPECT_EQ(plugin->RegisterWizardPages(c.wizard, &context, &pages, c.hidden), 0) << c.wizard;
    std::vector<std::string> names;
    for (IWizardPage* page : pages.GetPages()) names.push_back(page->GetPageName());
    EXPECT_EQ(names, c.pages) << c.wizard;
  }
  // The schedule page's class name, as it stands, gets the coded page; any other the generic one.
  WizardPagesRegistrator pages;
  ASSERT_EQ(plugin->RegisterWizardPages("WzSchedule", &context, &pages, nullptr), 0);
  ASSERT_EQ(pages.GetPages().size(), 2u);
  EXPECT_NE(dynamic_cast<WizardPageSnapshotsScheduler*>(pages.GetPages()[0]), nullptr);
  EXPECT_EQ(dynamic_cast<WizardPageSnapshotsScheduler*>(pages.GetPages()[1]), nullptr);
}

// The shipped mirrored-device description passes the schema, and both its mirror wizards show
// the pages they share, each in its own order.
TEST_F(DescribedWizardPagesTest, BothMirrorWizardsShowTheSharedPagesInTheirOrder) {
  ui::testing::TestApplication();
  const std::unique_ptr<GenericPlugin> plugin(
      LoadPluginFromXmlFile(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/", "Duplane/Duplane.plg", &schema_));
  ASSERT_NE(plugin, nullptr) << LogText();
  const struct {
    const char* wizard;
    std::vector<std::string> pages;
  } cases[] = {
      {"WzHA_CREATE", {"partnerServer", "channels", "storage", "targets", "aluaPaths", "summary", "created"}},
      {"WzHA_SWITCH_PARTNER", {"partnerServer", "channels", "newNode", "aluaPaths", "summary", "created"}},
  };
  WizardExecutionContext context;
  for (const auto& c : cases) {
    WizardPagesRegistrator pages;
    EXPECT_EQ(plugin->RegisterWizardPages(c.wizard, &context, &pages, nullptr), 0) << c.wizard;
    std::vector<std::string> names;
    for (IWizardPage* page : pages.GetPages()) names.push_back(page->GetPageName());
    EXPECT_EQ(names, c.pages) << c.wizard;
  }
}

}  // namespace
