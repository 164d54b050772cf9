// The coded-wizard machinery under the backup product's restore and backup wizards: the pages
// the settings, the product and the backup plug-in give, the step codes, the device-kind tree,
// and the summary and finish pages in a real sheet.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/configuration_manager.h"
#include "console/model/lumivane_product_info.h"
#include "console/plugins/generic/device_creation_description.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/wizards/coded/backup/tests/setup_wizards_support.h"
#include "console/wizards/coded/backup/wizard_machine_backup.h"
#include "console/wizards/coded/backup/wizard_machine_restore.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/xml/document.h"
#include "platform/os/dynamic_library.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

// Used both for the fixture's server and as "currentBackupServer" in the backup summary test, so
// that the lookup there finds the stored server.
constexpr char kBackupAddress[] = "127.0.0.1";

// A page the plug-in codes.
class PluginPage : public WizardPageTemplate {
 public:
  // The template only gives the page a layout. The tests recognise this page by its address and
  // not by its template id.
  PluginPage() : WizardPageTemplate(target_wizard_template::kChoice) {}
  // Sets no text, so a title found on this page must have come from the wizard.
  void Localize(const ILanguageDataProvider*) override {}
};

// The backup product's plug-in: one page for "WzRestoreMachine", with a help topic, and the
// creation steps a test gives it.
class BackupPlugin : public IPlugin {
 public:
  // The plug-in's calls answer with a code: 0 means done, and 1, used further down, means that the
  // plug-in declines the wizard name.
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* info) override {
    const int32_t id = 5100;
    // The id is a local variable, so its address is good only until this method returns.
    info->Register("backup", "1.0", &id, "backup", "backup wizards");
    return 0;
  }
  void SetLanguage(const std::string&) override {}
  // Notes each requested name before deciding, so "asked" also holds the names that were declined.
  // A declined name returns 1 with nothing registered.
  int RegisterWizardPages(const std::string& wizard, IWizardExecutionContext*, IWizardPagesRegistrator* registrator,
                          const std::vector<std::string>*) override {
    asked.push_back(wizard);
    if (wizard != "WzRestoreMachine") return 1;
    // The plug-in owns the page and the registrator gets a raw pointer. A second accepted call
    // destroys the earlier page, so the wizard that showed it must be finished by then.
    page = std::make_unique<PluginPage>();
    registrator->RegisterPage(page.get());
    return 0;
  }
  // The first string reaches the context as "ModuleID" and the second becomes the help topic of
  // the wizard's pages. For a declined name the pair is left untouched.
  int GetWizardInfo(const std::string& wizard, std::pair<std::string, std::string>& info) override {
    if (wizard != "WzRestoreMachine") return 1;
    info = {"StoragePool", "restore_machine"};
    return 0;
  }
  // Records the group number it is asked for, then lets the test's function add the steps. Without
  // a function it still reports success, with an empty tree.
  int RegisterCreationSteps(int group, IDeviceSpecificationsRegistrator* registrator, bool) override {
    groups.push_back(group);
    if (fillSteps) fillSteps(*registrator);
    return 0;
  }

  std::vector<std::string> asked;
  std::vector<int> groups;
  std::unique_ptr<PluginPage> page;
  // Must be set before BuildSteps is called, since that is when the plug-in is asked for its
  // steps.
  std::function<void(IDeviceSpecificationsRegistrator&)> fillSteps;
};

// A catalogue product that shows the welcome page.
SharedPtr<LumivaneProductInfo> WelcomingProduct() {
  // The product is loaded from XML text as a catalogue entry would be. The display="yes" attribute
  // brings the welcome page, and the image and icon elements give the header its pictures.
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(R"(<Welcoming identificationString="Welcoming"><wizards>
      <wizardHeaderImage>PNG_WIZARD_HEADER</wizardHeaderImage><wizardHeaderIcon>PNG_WIZARD_HEADER</wizardHeaderIcon>
      <pages><wizardWelcomePage display="yes"/></pages></wizards></Welcoming>)"));
  SharedPtr<LumivaneProductInfo> product(new LumivaneProductInfo());
  product->Load(document.GetRoot());
  return product;
}

// An empty product pointer is allowed and stands for a wizard without product: no welcome page, no
// header image and no header icon.
SharedPtr<WizardAddDeviceSettings> Settings(const SharedPtr<LumivaneProductInfo>& product, const std::string& wizard) {
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings(product));
  settings->SetWizardName(wizard);
  return settings;
}

// Reads the template id through the property page; it tells the built-in welcome, summary and
// finish pages apart.
int TemplateOf(const WizardFormTemplate& sheet, int index) {
  return sheet.GetPage(index)->GetPropertyPage()->GetTemplateId();
}

// Builds wizards over one backup server that is not in the server storage at the start. A test
// that needs the server to be found adds it; the restore summary test relies on its absence.
// Plug-ins have to be loaded before the wizard is constructed, because the constructor already
// asks them for pages.
class WizardBasesCodedSheet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    RegisterTargetWizardTemplates();
  }
  void SetUp() override {
    // This is a console-wide option, so it is switched off for the test and must be switched on
    // again in TearDown for whatever runs next.
    GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(false);
    server_.Reset(new BackupServer(HostID(kBackupAddress, "9090")));
  }
  void TearDown() override {
    // Runs after each test although only one of them adds the server, so removing an absent server
    // has to be harmless.
    GetBackupServersStorage().RemoveServer(server_->GetHostID());
    DestroyPluginsManager();
    GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(true);
  }
  // The plug-in is compiled into the test, so an empty library handle goes with it. AddPlugin
  // returns 0 on failure. The returned pointer is for looking at the plug-in's records and must
  // not be deleted by the caller.
  BackupPlugin* LoadPlugin() {
    auto* plugin = new BackupPlugin();
    std::unique_ptr<os::DynamicLibrary> none;
    EXPECT_NE(GetPluginsManager().AddPlugin(plugin, none), 0u);
    return plugin;
  }

  SharedPtr<BackupServer> server_;
};

TEST_F(WizardBasesCodedSheet, WithoutProductOrPluginTheSummaryAndFinishPagesAreTheWizard) {
  // With neither product nor plug-in, the two built-in pages are all that is left, and the summary
  // is at index 0. Several later tests count on that position.
  WizardMachineRestore wizard(server_, Settings({}, "WzRestoreMachine"), false);
  EXPECT_FALSE(wizard.IsWelcomeShown()) << "no product, no welcome page";
  EXPECT_FALSE(wizard.HasHeaderImage());
  EXPECT_TRUE(wizard.GetHeaderIcon().IsNull());
  ASSERT_EQ(wizard.GetPageCount(), 2);
  EXPECT_EQ(TemplateOf(wizard, 0), coded_wizard_template::kSummary);
  EXPECT_EQ(TemplateOf(wizard, 1), coded_wizard_template::kFinish);
  // The server travels to the pages as the text form of its HostID, not as an object.
  EXPECT_EQ(wizard.GetExecutionContext()->GetParameterValue("HostID"), server_->GetHostID().GetValueText());
  EXPECT_EQ(wizard.GetExecutionContext()->GetPlugin(), nullptr);

  // Any code but 99 gives -1 and adds nothing.
  for (const int code : {0, 98, 100, -1}) EXPECT_EQ(wizard.ResolveNextStep(code), -1) << code;
  EXPECT_EQ(wizard.GetPageCount(), 2);
  // The build code is accepted and gives 0, in contrast to the -1 of the codes above.
  EXPECT_EQ(wizard.ResolveNextStep(CodedWizardSheet::kBuildPages), 0);
}

TEST_F(WizardBasesCodedSheet, TheProductsWelcomeAndThePluginsPagesComeBeforeTheSummary) {
  BackupPlugin* plugin = LoadPlugin();
  SharedPtr<WizardAddDeviceSettings> settings = Settings(WelcomingProduct(), "WzRestoreMachine");
  // This parameter and the template number below only have to come out of the context unchanged;
  // the checks further down look for both.
  settings->SetParameter("FilterType", "AllESX");
  settings->dialogTemplateId = 31885;
  WizardMachineRestore wizard(server_, settings, false);
  // The list has one entry right after construction: the pages are requested once, in the
  // constructor, before any sheet is shown.
  EXPECT_EQ(plugin->asked, std::vector<std::string>{"WzRestoreMachine"});
  EXPECT_TRUE(wizard.IsWelcomeShown());
  EXPECT_TRUE(wizard.HasHeaderImage()) << "the product's header picture";
  EXPECT_FALSE(wizard.GetHeaderIcon().IsNull()) << "and its icon";
  ASSERT_EQ(wizard.GetPageCount(), 4) << "welcome, the plug-in's page, summary, finish";
  EXPECT_EQ(TemplateOf(wizard, 0), coded_wizard_template::kWelcome);
  // Compares addresses: the sheet must hold the very page that the plug-in registered, not a copy.
  EXPECT_EQ(wizard.GetPage(1), plugin->page.get());
  EXPECT_EQ(plugin->page->GetTitle(), "Restore Wizard") << "the plug-in's page takes the wizard's title";
  EXPECT_EQ(TemplateOf(wizard, 2), coded_wizard_template::kSummary);
  WizardExecutionContext& context = *wizard.GetExecutionContext();
  EXPECT_EQ(context.GetParameterValue("ModuleID"), "StoragePool");
  // The plug-in gave only "StoragePool"; the wizard derives the spaced form "Storage Pool" from
  // it.
  EXPECT_EQ(context.GetParameterValue("CtxDeviceType"), "Storage Pool");
  EXPECT_EQ(context.GetParameterValue("FilterType"), "AllESX") << "the settings' parameters reach the context";
  EXPECT_EQ(context.GetPageTemplateId(), 31885);
  // The plug-in's single help topic is applied to the built-in pages too, here the summary and the
  // welcome page.
  EXPECT_EQ(wizard.GetPage(2)->GetPropertyPage()->GetHelpTopic(), "restore_machine");
  EXPECT_EQ(wizard.welcome().GetHelpTopic(), "restore_machine");

  // A plug-in that declines the name adds no page and sets nothing.
  WizardMachineBackup backup(server_, Settings(WelcomingProduct(), "WzCreateBackup"), false);
  ASSERT_EQ(backup.GetPageCount(), 3) << "welcome, summary, finish";
  // GetWizardInfo returned 1 for this name, so no module id was set and reading the missing
  // parameter gives an empty string.
  EXPECT_EQ(backup.GetExecutionContext()->GetParameterValue("ModuleID"), "");
}

TEST_F(WizardBasesCodedSheet, TheStartPageOfTheSettingsOpensWhenTheSheetHasIt) {
  LoadPlugin();
  // With the plug-in but no product the sheet has three pages: the plug-in's page at 0, the
  // summary at 1 and the finish page at 2. Starts 1 and 2 are therefore honoured, while -1 and 3
  // lie outside the range and fall back to page 0.
  struct Case {
    int start;
    int opened;
  } cases[] = {{1, 1}, {2, 2}, {-1, 0}, {3, 0}};
  for (const Case& c : cases) {
    SharedPtr<WizardAddDeviceSettings> settings = Settings({}, "WzRestoreMachine");
    settings->startPage = c.start;
    WizardMachineRestore wizard(server_, settings, false);
    ui::testing::ModalScript script;
    // No page has the index -2, so the check below fails if the dialog callback did not run.
    int opened = -2;
    script.AnswerDialog([&](ui::Dialog&) {
      opened = wizard.GetActiveIndex();
      wizard.EndDialog(ui::id::kCancel);  // the finish page offers no Cancel
    });
    wizard.DoModal();
    EXPECT_EQ(opened, c.opened) << "start page " << c.start;
  }
}

// The summary names what it cannot find (the machine first), and its Next keeps the page with
// the reason in a box (the archive first); the page is no finish page, whatever the index.
TEST_F(WizardBasesCodedSheet, TheRestoreSummaryKeepsThePageForChoicesTheServerDoesNotKnow) {
  WizardMachineRestore wizard(server_, Settings({}, "WzRestoreMachine"), false);
  // What the plug-in's pages would have chosen.
  wizard.GetExecutionContext()->SetParameterValue("MachineGUID", "vm-17#vm-17");
  wizard.GetExecutionContext()->SetParameterValue("ArchiveGUID", "key-17");
  ui::testing::ModalScript script;
  std::string summary;
  std::string shown;
  // Next opens the message box while the sheet's own callback is still running, so the answer to
  // the box has to be scripted before DoModal starts.
  script.AnswerTaskDialog(backup_wizards_testing::OkKeepingText(&shown));
  script.AnswerDialog([&](ui::Dialog&) {
    EXPECT_FALSE(wizard.IsFinalPage(1)) << "the summary is no finish page, whatever the index";
    // Read before Next is pressed: the summary has already filled itself with its own error, which
    // differs from the one in the box.
    summary = backup_wizards_testing::FilledText(wizard.GetActivePage()->GetDlgItem(target_wizard_id::kDetails));
    wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(wizard.GetActiveIndex(), 0) << "the console holds no machines of the server";
    wizard.PressButton(ui::psbtn::kCancel);
  });
  wizard.DoModal();
  EXPECT_EQ(summary, "An unexpected error occurred. Machine was not found");
  EXPECT_EQ(shown, "Failed! Archive was not found");
  EXPECT_EQ(wizard.GetExecutionContext()->GetParameterValue("commandInfo"), "") << "no report";
}

TEST_F(WizardBasesCodedSheet, TheBackupSummaryTellsTheChosenSettings) {
  // SummaryText looks up "currentBackupServer" in this storage, so the server must be there first.
  // The bare address without a port is enough to find it.
  GetBackupServersStorage().AddServer(server_);
  // SummaryText needs only a context, so this test runs without a wizard or a sheet.
  WizardExecutionContext context;
  // Type "1" reads "Once", "5" builds its text from the minutes, and an unknown "9" is shown as it
  // is. Archive "1" is "Basic", while both "2" and the unknown "7" read "Incremental". Run type
  // "1" gives "now", and "2" joins date and time to "at 12/24/2026 10:30".
  struct Case {
    const char* type;
    const char* archive;
    const char* run;
    const char* schedule;
    const char* archiveText;
    const char* runText;
  } cases[] = {
      {"1", "1", "1", "Once", "Basic", "now"},
      {"5", "2", "2", "Periodicity 45 minutes", "Incremental", "at 12/24/2026 10:30"},
      {"9", "7", "2", "9", "Incremental", "at 12/24/2026 10:30"},
  };
  for (const Case& c : cases) {
    // The context is shared by the cases, so the values that differ are set again on each turn.
    // Minutes, date and time are present even for the first case, whose text must ignore them.
    context.SetParameterValue("currentBackupServer", kBackupAddress);
    context.SetParameterValue("type", c.type);
    context.SetParameterValue("runEveryMinutes", "45");
    context.SetParameterValue("archiveType", c.archive);
    context.SetParameterValue("JobRunType", c.run);
    context.SetParameterValue("jobRunDate", "12/24/2026");
    context.SetParameterValue("jobRunTime", "10:30");
    context.SetParameterValue("storagePoolName", "pool A");
    context.SetParameterValue("AutoTestAfterBackup", "Yes");
    context.SetParameterValue("backupMachineComment", "nightly");
    // The console holds no machines for this server, so the heading is followed by a blank line
    // and then directly by the pool. The parts are joined with "\r\n" and the last line has no
    // line end.
    const std::string expected = std::string("You will backup the following machines:\r\n\r\n") +
                                 "The selected storage pool: pool A\r\nBackup type: " + c.schedule +
                                 "\r\nArchive Type: " + c.archiveText + "\r\nRun backup: " + c.runText +
                                 "\r\nArchive autotest after backup: Yes\r\nDescription: nightly";
    EXPECT_EQ(WizardPageBackupSummary::SummaryText(context), expected) << c.type;
  }
  context.SetParameterValue("currentBackupServer", "192.0.2.1");
  EXPECT_EQ(WizardPageBackupSummary::SummaryText(context), "") << "an unknown server leaves the text alone";
}

TEST_F(WizardBasesCodedSheet, TheWelcomePageShowsItsTitleBodyAndContinueLine) {
  EXPECT_NE(WizardPageWelcome::TitleMarkup("Welcome").find("FontSize='18' FontWeight='Bold'"), std::string::npos);
  // "~" separates lines, and empty pieces are dropped: "one~~two" gives the same two lines as
  // "one~two", and "~one~" gives just "one" with no break. An empty body still gets its
  // surrounding panel.
  struct Case {
    const char* body;
    const char* lines;
  } cases[] = {{"one~two", "one<LineBreak/>two"}, {"one~~two", "one<LineBreak/>two"}, {"~one~", "one"}, {"", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(WizardPageWelcome::BodyMarkup(c.body),
              std::string("<StackPanel ><TextBlock Padding='9, 6, 30, 7' TextWrapping='Wrap'>") + c.lines +
                  "</TextBlock></StackPanel>")
        << c.body;
  }
  // The welcome page exists only because the product asks for it, so this test cannot use an empty
  // product.
  WizardMachineBackup wizard(server_, Settings(WelcomingProduct(), "WzCreateBackup"), false);
  ui::testing::ModalScript script;
  std::string line;
  // The text and positions are copied out while the sheet is open, because its windows are gone
  // once DoModal returns.
  int lineLeft = 0;
  ui::Rect picture;
  ui::Rect title;
  script.AnswerDialog([&](ui::Dialog&) {
    WizardPageWelcome& page = wizard.welcome();
    ASSERT_TRUE(page.titleMarkup().IsCreated());
    ui::Window* continueLine = page.GetDlgItem(coded_wizard_id::kContinue);
    ASSERT_NE(continueLine, nullptr);
    line = continueLine->GetText();
    lineLeft = continueLine->GetRect().left;
    picture = page.picture().GetRect();
    title = page.titleMarkup().GetRect();
    // The picture must be taken before Cancel is pressed, while the sheet is still on screen.
    EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("dialogs", "backup_wizard_welcome")));
    wizard.PressButton(ui::psbtn::kCancel);
  });
  wizard.DoModal();
  EXPECT_EQ(line, "Click Next to continue.") << "the wizard's continue text replaces the console's";
  // The layout is measured from the continue line: the picture ends 8 pixels to the left of it,
  // and the title starts exactly at its left edge.
  EXPECT_EQ(picture.right, lineLeft - 8);
  EXPECT_EQ(title.left, lineLeft) << "the title follows the continue line's left edge";
}

// The title of a result page is drawn in the wizard's title font.
TEST_F(WizardBasesCodedSheet, AResultPagesTitleHasTheWizardsTitleFont) {
  // Without plug-in or product the sheet opens on the summary, which is the result page whose
  // title is examined here.
  WizardMachineRestore wizard(server_, Settings({}, "WzRestoreMachine"), false);
  ui::testing::ModalScript script;
  ui::Window::TextFont font;
  script.AnswerDialog([&](ui::Dialog&) {
    // The font is copied into a local, so it can be checked after the sheet and its controls are
    // gone.
    font = wizard.GetActivePage()->GetDlgItem(target_wizard_id::kTitle)->GetTextFont();
    wizard.PressButton(ui::psbtn::kCancel);
  });
  wizard.DoModal();
  EXPECT_EQ(font.pixel_height, 18);
  EXPECT_EQ(font.weight, 600);
}

// The device-kind tree: leaves, containers, system groups and the availability walk.
class WizardBasesStepTree : public WizardBasesCodedSheet {
 protected:
  // A leaf is a step with a wizard name, here "Wz" plus the id. Group 0 means that it belongs to
  // no system group.
  static void Leaf(IDeviceSpecificationsRegistrator& into, const char* id, int priority, int group = 0) {
    into.AddStep(id, id, "", std::string("Wz") + id, group, priority, "", "", "");
  }
  // A container is a step without a wizard name. AddStep returns the registrator for the level
  // below it, and children are added through that pointer.
  static IDeviceSpecificationsRegistrator* Container(IDeviceSpecificationsRegistrator& into, const char* id, int priority) {
    return into.AddStep(id, id, "", "", 0, priority, "", "", "");
  }
  // Lists the keys of one level in their stored order and does not go down into child steps.
  static std::vector<std::string> Keys(const WizardAddDeviceStep& step) {
    std::vector<std::string> keys;
    for (int i = 0; i < step.GetItemCount(); ++i) keys.push_back(step.GetItem(i)->GetKey());
    return keys;
  }
};

TEST_F(WizardBasesStepTree, BuildsLeavesContainersAndSystemGroupsInPriorityOrder) {
  BackupPlugin* plugin = LoadPlugin();
  // The steps are added out of order on purpose: "late" (5) comes before "disks" (2), so the
  // expected order can only come from sorting by priority. "tape" is the one step in a system
  // group, number 2.
  plugin->fillSteps = [](IDeviceSpecificationsRegistrator& root) {
    Leaf(root, "late", 5);
    IDeviceSpecificationsRegistrator* disks = Container(root, "disks", 2);
    Leaf(*disks, "image", 1);
    Container(*disks, "empty", 3);
    Leaf(root, "tape", 1, 2);
  };
  // Runs the same steps twice. Without grouping "tape" is dropped and the root holds "disks",
  // "late"; with grouping an item with key "2" takes it in and stands first, as its priority is 1.
  for (const bool grouping : {false, true}) {
    WizardMachineRestore wizard(server_, Settings({}, "WzRestoreMachine"), false);
    wizard.SetPlugins({plugin});
    wizard.SetGroupingSystemGroups(grouping);
    // Selecting the root is refused with an exception as long as no root step has been made.
    EXPECT_THROW(wizard.SelectRootStep(), std::invalid_argument);
    const SharedPtr<WizardAddDeviceStep> root = wizard.MakeRootStep();
    wizard.BuildSteps(11, root);
    // The group number given to BuildSteps is passed on to the plug-in unchanged.
    EXPECT_EQ(plugin->groups.back(), 11);
    const std::vector<std::string> expected =
        grouping ? std::vector<std::string>{"2", "disks", "late"} : std::vector<std::string>{"disks", "late"};
    EXPECT_EQ(Keys(*root), expected) << "a system group without grouping has no place: " << grouping;
    // With grouping the system group sits at index 0 and moves "disks" to index 1.
    const SharedPtr<WizardAddDeviceStepItem> disks = root->GetItem(grouping ? 1 : 0);
    ASSERT_NE(disks->GetChildStep().Get(), nullptr);
    EXPECT_EQ(disks->GetChildStep()->GetLevel(), 2);
    EXPECT_EQ(Keys(*disks->GetChildStep()), (std::vector<std::string>{"image", "empty"}));
    const SharedPtr<WizardAddDeviceStepItem> empty = disks->GetChildStep()->GetItem(1);
    // The state is already set by BuildSteps; HasUsableItem has not run at this point.
    EXPECT_EQ(empty->GetState(), WizardAddDeviceStepItem::kNotAvailable) << "a container with an empty child step";
    EXPECT_EQ(disks->GetState(), WizardAddDeviceStepItem::kAvailable);
    EXPECT_EQ(disks->GetChildStep()->GetItem(0)->GetPlugin(), plugin) << "a leaf keeps its plug-in";
    if (grouping) {
      // System groups are found by their number, and their steps lie one level lower, in the group
      // item's child step.
      const SharedPtr<WizardAddDeviceStepItem> tapes = root->FindGroupItem(2);
      ASSERT_NE(tapes.Get(), nullptr);
      EXPECT_EQ(Keys(*tapes->GetChildStep()), std::vector<std::string>{"tape"});
    }
    EXPECT_TRUE(wizard.HasUsableItem(root));
  }
}

TEST_F(WizardBasesStepTree, AStepWithoutAnAvailableLeafMarksItsContainersNotAvailable) {
  BackupPlugin* plugin = LoadPlugin();
  // The tree is "outer" > "inner" > "gone", with the leaf "last" beside "outer". This gives two
  // nested containers that depend on a single leaf.
  plugin->fillSteps = [](IDeviceSpecificationsRegistrator& root) {
    IDeviceSpecificationsRegistrator* outer = Container(root, "outer", 1);
    Leaf(*Container(*outer, "inner", 1), "gone", 1);
    Leaf(root, "last", 2);
  };
  WizardMachineRestore wizard(server_, Settings({}, "WzRestoreMachine"), false);
  wizard.SetPlugins({plugin});
  const SharedPtr<WizardAddDeviceStep> root = wizard.MakeRootStep();
  wizard.BuildSteps(11, root);
  const SharedPtr<WizardAddDeviceStepItem> outer = root->GetItem(0);
  const SharedPtr<WizardAddDeviceStepItem> inner = outer->GetChildStep()->GetItem(0);
  // Leaves start out available, so both of them are switched off by hand to leave the tree without
  // a usable one.
  inner->GetChildStep()->GetItem(0)->SetState(WizardAddDeviceStepItem::kNotAvailable);
  root->GetItem(1)->SetState(WizardAddDeviceStepItem::kNotAvailable);
  // The call does more than answer: it also writes states on its way through the tree. The two
  // checks below look at that effect, so they must come after it.
  EXPECT_FALSE(wizard.HasUsableItem(root));
  EXPECT_EQ(outer->GetState(), WizardAddDeviceStepItem::kNotAvailable);
  EXPECT_EQ(inner->GetState(), WizardAddDeviceStepItem::kNotAvailable);

  // The walk stops at the first available leaf: a container behind it keeps its state.
  root->GetItem(1)->SetState(WizardAddDeviceStepItem::kAvailable);
  // The first walk changed this state, so it is set back by hand before the second walk.
  outer->SetState(WizardAddDeviceStepItem::kAvailable);
  inner->GetChildStep()->GetItem(0)->SetState(WizardAddDeviceStepItem::kAvailable);
  EXPECT_TRUE(wizard.HasUsableItem(root));
}

TEST_F(WizardBasesStepTree, BackFromTheFirstLevelForgetsTheChosenItemAndDeeperKeepsIt) {
  BackupPlugin* plugin = LoadPlugin();
  plugin->fillSteps = [](IDeviceSpecificationsRegistrator& root) { Leaf(*Container(root, "disks", 1), "image", 1); };
  WizardMachineRestore wizard(server_, Settings({}, "WzRestoreMachine"), false);
  wizard.SetPlugins({plugin});
  const SharedPtr<WizardAddDeviceStep> root = wizard.MakeRootStep();
  wizard.BuildSteps(11, root);
  // The order matters: the root step has to be current before one of its items is chosen, and
  // entering then moves from the chosen item to its child step, which has level 2.
  wizard.SelectRootStep();
  wizard.SetSelectedItem(root->GetItem(0));
  wizard.EnterSelectedItem();
  ASSERT_EQ(wizard.GetCurrentStep()->GetLevel(), 2);
  EXPECT_EQ(wizard.GetLastPageIndex(), 2) << "level 2 and the lead-in page, less one";
  ui::testing::ModalScript script;
  // Going back changes the page of the sheet, so the moves are made while it is open.
  script.AnswerDialog([&](ui::Dialog&) {
    wizard.MoveToPreviousPage();
    EXPECT_NE(wizard.GetSelectedItem().Get(), nullptr) << "a deeper level keeps the choice";
    // Returns to level 1 without clearing the choice; it is the next backward move that forgets
    // it.
    wizard.SelectParentStep();
    wizard.MoveToPreviousPage();
    EXPECT_EQ(wizard.GetSelectedItem().Get(), nullptr) << "the first level forgets it";
    wizard.PressButton(ui::psbtn::kCancel);
  });
  wizard.DoModal();
  // Asking for a device page that the wizard does not have throws, so callers do not get a null
  // pointer to test.
  EXPECT_THROW(wizard.GetDevicePage(0), std::invalid_argument);
}

}  // namespace
