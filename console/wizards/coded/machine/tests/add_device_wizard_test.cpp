// The add-device wizard over a plug-in of the test's own: the page list the settings and the
// device-kind tree give, the walk down the device-type pages and back, the refusals of the
// device-type page, the settings' defaults, the welcome body's lines and the error page's text.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/configuration_manager.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_product_info.h"
#include "console/plugins/generic/device_creation_description.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/console_switch_list.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/coded/machine/wizard_fast_add_lsfs_device.h"
#include "console/wizards/coded/machine/wizard_page_select_lsfs_device_specific.h"
#include "console/wizards/coded/machine/wizard_page_welcome.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/document.h"
#include "platform/os/dynamic_library.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/image_element.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

// A described page of the plug-in, known by its name.
class KindPage : public WizardPageTemplate {
 public:
  // The name is what PageNames reports for this page; without it the page would appear in the
  // lists as the number of its template.
  explicit KindPage(const std::string& name) : WizardPageTemplate(target_wizard_template::kChoice) { SetPageName(name); }
  void Localize(const ILanguageDataProvider*) override {}
};

// A plug-in whose creation rules a test gives and whose wizards are the page names of `wizards`.
class KindsPlugin : public IPlugin {
 public:
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* info) override {
    // Reports the id as it stands at the call, so a test that needs another module id sets
    // `moduleId` before it hands the plug-in to the manager.
    const int32_t id = moduleId;
    info->Register("kinds", "1.0", &id, "kinds", "device kinds of the tests");
    return 0;
  }
  void SetLanguage(const std::string&) override {}
  // `fillGroup` receives the group code and can answer each device group differently, while
  // `fillSteps` adds the same rules whatever group is asked for. The flag for wizard rules only is
  // ignored.
  int RegisterCreationSteps(int group, IDeviceSpecificationsRegistrator* registrator, bool) override {
    if (fillGroup) fillGroup(group, *registrator);
    if (fillSteps) fillSteps(*registrator);
    return 0;
  }
  int RegisterWizardPages(const std::string& wizard, IWizardExecutionContext*, IWizardPagesRegistrator* registrator,
                          const std::vector<std::string>* hidden) override {
    // The pages of the previous call are destroyed here, even when the wizard asked for turns out
    // to be unknown. The plug-in owns the pages and the registrator gets bare pointers, which stay
    // valid while the vector grows because each page is allocated on its own.
    pages.clear();
    const auto found = wizards.find(wizard);
    // An unknown wizard gives 1, but a known one with an empty page list gives 0 and simply
    // registers nothing. The tests use both cases.
    if (found == wizards.end()) return 1;
    for (const std::string& name : found->second) {
      if (hidden != nullptr && std::find(hidden->begin(), hidden->end(), name) != hidden->end()) continue;
      pages.push_back(std::make_unique<KindPage>(name));
      registrator->RegisterPage(pages.back().get());
    }
    return 0;
  }
  // For "WzA" this gives the device type "KindsDevice" and the help topic "help_WzA", the values
  // that the tests look for in the context and on the finish page.
  int GetWizardInfo(const std::string& wizard, std::pair<std::string, std::string>& info) override {
    if (wizards.count(wizard) == 0) return 1;
    info = {"KindsDevice", "help_" + wizard};
    return 0;
  }
  // Fills the error text alone and leaves the other texts and the image as the caller passed them.
  int GetErrorInfo(IWizardExecutionContext*, std::string& error, std::string&, std::string&, std::string&,
                   ui::Image&) override {
    error = errorText;
    return 0;
  }

  int32_t moduleId = 11112;
  std::function<void(IDeviceSpecificationsRegistrator&)> fillSteps;
  std::function<void(int, IDeviceSpecificationsRegistrator&)> fillGroup;
  std::map<std::string, std::vector<std::string>> wizards;
  std::vector<std::unique_ptr<KindPage>> pages;
  std::string errorText;
};

// An empty `id` is replaced by the wizard's name, so a rule that really has no id has to be added
// through AddStep directly. System group 0 means that the rule belongs to no group.
void Leaf(IDeviceSpecificationsRegistrator& into, const std::string& wizard, int priority = 1, int systemGroup = 0,
          const std::string& id = "") {
  into.AddStep(id.empty() ? wizard : id, wizard, "", wizard, systemGroup, priority, "", "", "");
}
// Adds a rule that names no wizard, which makes it a container, and returns the registrator of its
// nested rules. Calls can therefore be nested to build deep trees in one expression.
IDeviceSpecificationsRegistrator* Group(IDeviceSpecificationsRegistrator& into, const std::string& id) {
  return into.AddStep(id, id, "", "", 0, 1, "", "", "");
}

// A step's items by their keys, a group's items in braces after it.
std::string Tree(const WizardAddDeviceStep& step) {
  std::string tree;
  for (int i = 0; i < step.GetItemCount(); ++i) {
    const SharedPtr<WizardAddDeviceStepItem> item = step.GetItem(i);
    if (!tree.empty()) tree += ",";
    // A system group's item is written as its number, any other by its key: group 5 with the kinds
    // a and b, followed by the kind c, reads "#5{a,b},c".
    tree += item->GetSystemGroup() != 0 ? "#" + std::to_string(item->GetSystemGroup()) : item->GetKey();
    if (item->GetChildStep().Get() != nullptr) tree += "{" + Tree(*item->GetChildStep()) + "}";
  }
  return tree;
}

std::vector<std::string> PageNames(const WizardFormTemplate& sheet) {
  std::vector<std::string> names;
  for (int i = 0; i < sheet.GetPageCount(); ++i) {
    const WizardPageTemplate* page = sheet.GetPage(i)->GetPropertyPage();
    // Expected lists mix both forms: "a1" is a named page of the plug-in, whereas a page without a
    // name appears as its template id, such as "176".
    names.push_back(page->GetPageName().empty() ? std::to_string(page->GetTemplateId()) : page->GetPageName());
  }
  return names;
}

class AddDeviceWizardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    // The tests compare with English texts such as the sheet's caption, so the language is fixed
    // once for the whole suite.
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  void SetUp() override {
    // The classic layout is the default of these tests; the view option is shared by the whole
    // process, which is why TearDown switches it back on.
    GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(false);
    FreeDeviceTypesRegistry();
    // The device type is registered for module 11112, the default id of KindsPlugin, so the type
    // and the plug-in belong together.
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("kinds", 0, "KindsDevice", "1", {}, "Kinds", false)), 11112);
    // The plug-in is handed to the manager and the fixture keeps a bare pointer to adjust its
    // rules. Nothing in the tests deletes it, and it is not used after DestroyPluginsManager.
    plugin_ = new KindsPlugin();
    std::unique_ptr<os::DynamicLibrary> none;
    ASSERT_NE(GetPluginsManager().AddPlugin(plugin_, none), 0u);
    plugin_->wizards = {{"WzA", {"a1", "a2"}}, {"WzB", {"b1"}}, {"WzC", {"c1"}}};
  }
  void TearDown() override {
    // The sheets are locals of the test bodies, so they are gone before the plug-ins and the
    // device types they work with.
    DestroyPluginsManager();
    FreeDeviceTypesRegistry();
    GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(true);
  }
  static SharedPtr<WizardAddDeviceSettings> Settings(bool groupPage) {
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    // Always set, because settings without a product show the group page by default.
    settings->showDeviceGroupPage = groupPage;
    return settings;
  }
  // Presses `button` on the running sheet once the sheet offers it, and waits until `done`
  // holds.
  static void Press(WizardAddLSFSDevice& sheet, int button, const std::function<bool()>& done) {
    // Any button other than Next is taken for Back, so the tests press Cancel and Finish through
    // the sheet directly.
    const uint32_t offered = button == ui::psbtn::kNext ? ui::pswizb::kNext : ui::pswizb::kBack;
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return (sheet.wizard_buttons() & offered) != 0; }));
    sheet.PressButton(button);
    // The move may finish only after messages have been handled, so the helper pumps until the
    // state the caller asks for is reached, and later reads see the settled page.
    EXPECT_TRUE(ui::testing::PumpUntil(done));
  }
  static WizardPageSelectLSFSDeviceSpecific& ActiveTypePage(WizardAddLSFSDevice& sheet) {
    // The cast is to a reference and throws std::bad_cast when another kind of page is active, so
    // callers first make sure that a device-type page is showing.
    return dynamic_cast<WizardPageSelectLSFSDeviceSpecific&>(*sheet.GetPage(sheet.GetActiveIndex())->GetPropertyPage());
  }
  // Chooses the current step's item that runs `wizard` (or carries that id) and presses Next.
  static void Choose(WizardAddLSFSDevice& sheet, const std::string& key, const std::function<bool()>& done) {
    const SharedPtr<WizardAddDeviceStep> step = sheet.GetCurrentStep();
    for (int i = 0; i < step->GetItemCount(); ++i) {
      // Relies on the rows standing in the same order as the step's items. When no key matches,
      // the selection is left alone and Next is pressed all the same; the test of the empty list
      // depends on that.
      if (step->GetItem(i)->GetKey() == key) ActiveTypePage(sheet).choices().SetSelectedIndex(static_cast<size_t>(i));
    }
    Press(sheet, ui::psbtn::kNext, done);
  }

  const HostID server_;
  KindsPlugin* plugin_ = nullptr;
};

TEST_F(AddDeviceWizardTest, ThePageListFollowsTheKindsAndTheGroupPage) {
  const std::string deviceType = std::to_string(target_wizard_template::kChoice);
  const std::string finish = std::to_string(target_wizard_template::kAttachFinish);
  const std::string error = std::to_string(target_wizard_template::kError);
  struct Case {
    const char* what;
    std::function<void(IDeviceSpecificationsRegistrator&)> steps;
    bool groupPage;
    std::vector<std::string> pages;
    int deviceTypePages;
  };
  const Case cases[] = {
      {"one kind, no group page: straight to its pages", [](auto& root) { Leaf(*Group(root, "only"), "WzA"); }, false,
       {"a1", "a2", finish, error}, 0},
      {"one kind with the group page", [](auto& root) { Leaf(root, "WzA"); }, true, {"176", deviceType}, 5},
      {"two kinds", [](auto& root) { Leaf(root, "WzA"); Leaf(root, "WzB"); }, false, {deviceType}, 5},
      {"no kind at all", [](auto&) {}, false, {deviceType}, 5},
  };
  // In the first case the only kind sits inside a group, yet it still counts as the single choice,
  // so the plug-in's pages come at once and no device-type page is made. In the other cases five
  // such pages are made, but the sheet starts with just one of them; the others wait until the
  // user goes deeper.
  for (const Case& c : cases) {
    plugin_->fillSteps = c.steps;
    WizardAddLSFSDevice sheet(server_, Settings(c.groupPage));
    EXPECT_EQ(PageNames(sheet), c.pages) << c.what;
    EXPECT_EQ(sheet.GetDevicePageCount(), c.deviceTypePages) << c.what;
  }
}

TEST_F(AddDeviceWizardTest, TheTreeOrdersGroupsAndFiltersTheKinds) {
  // A second plug-in with an id of its own is needed to show that rules of one system group from
  // different plug-ins meet under one item.
  auto* second = new KindsPlugin();
  second->moduleId = 11114;
  std::unique_ptr<os::DynamicLibrary> none;
  ASSERT_NE(GetPluginsManager().AddPlugin(second, none), 0u);
  struct Case {
    const char* what;
    std::function<void(IDeviceSpecificationsRegistrator&)> first;
    std::function<void(IDeviceSpecificationsRegistrator&)> other;
    std::function<void(WizardAddDeviceSettings&)> settings;
    const char* tree;
  };
  const auto none_of = [](auto&) {};
  const auto plain = [](WizardAddDeviceSettings&) {};
  const Case cases[] = {
      {"priorities 3, 1, 2, 2 in arrival order, 0 last",
       [](auto& root) {
         Leaf(root, "p3", 3);
         Leaf(root, "p1", 1);
         Leaf(root, "p2a", 2);
         Leaf(root, "p2b", 2);
         Leaf(root, "p0", 0);
       },
       none_of, plain, "p1,p2a,p2b,p3,p0"},
      {"one system-group item for two plug-ins", [](auto& root) { Leaf(root, "a", 1, 5); Leaf(root, "c"); },
       [](auto& root) { Leaf(root, "b", 1, 5); }, plain, "#5{a,b},c"},
      {"system groups off", [](auto& root) { Leaf(root, "a", 1, 5); }, [](auto& root) { Leaf(root, "b", 1, 5); },
       [](WizardAddDeviceSettings& s) { s.useSystemGroups = false; }, "a,b"},
      {"creation steps keep the named ones only",
       [](auto& root) {
         // The filter names "keep" and "inner". "other" is dropped although its container is kept,
         // "drop" goes at the top level, and the rule without an id goes too, because an empty id
         // cannot be named. What remains is "keep{inner}".
         IDeviceSpecificationsRegistrator* kept = Group(root, "keep");
         Leaf(*kept, "inner");
         Leaf(*kept, "other");
         Leaf(root, "drop");
         root.AddStep("", "noid", "", "WzNoId", 0, 1, "", "", "");
       },
       none_of, [](WizardAddDeviceSettings& s) { s.AddDevice("d1", "one", "keep"); s.AddDevice("d2", "two", "inner"); },
       "keep{inner}"},
  };
  for (const Case& c : cases) {
    plugin_->fillSteps = c.first;
    second->fillSteps = c.other;
    SharedPtr<WizardAddDeviceSettings> settings = Settings(false);
    c.settings(*settings);
    WizardAddLSFSDevice sheet(server_, settings);
    // The root step stands at the front of the step list, so printing it prints the whole tree.
    EXPECT_EQ(Tree(*sheet.GetSteps().front()), c.tree) << c.what;
  }
}

TEST(AddDeviceStepTree, TheSingleChoiceIsFoundThroughOneItemGroupsOnly) {
  DeviceCreationSpecification collected;
  Leaf(*Group(*Group(collected, "outer"), "inner"), "WzDeep");
  DeviceCreationSpecification two;
  Leaf(two, "WzOne");
  Leaf(two, "WzTwo");
  // Builds a tree from specifications without a sheet or a plug-in. The inner function calls
  // itself through the reference it captured, which is valid because all its calls are made before
  // `build` returns.
  const auto build = [](const DeviceCreationSpecification& from) {
    // Each specification's item, its nested ones in its child step.
    std::function<void(const SharedPtr<WizardAddDeviceStep>&, const DeviceCreationSpecification&)> fill =
        [&](const SharedPtr<WizardAddDeviceStep>& step, const DeviceCreationSpecification& specification) {
          for (const SharedPtr<DeviceCreationSpecification>& nested : specification.GetSteps()) {
            SharedPtr<WizardAddDeviceStepItem> item(new WizardAddDeviceStepItem(*nested));
            step->InsertItem(item);
            if (item->IsLeaf()) continue;
            // Sets no parent step, so unlike OpenChildStep it links the steps downwards only.
            item->SetChildStep(SharedPtr<WizardAddDeviceStep>(new WizardAddDeviceStep(step->GetLevel() + 1)));
            fill(item->GetChildStep(), *nested);
          }
        };
    SharedPtr<WizardAddDeviceStep> root(new WizardAddDeviceStep(1));
    fill(root, from);
    return root;
  };
  const SharedPtr<WizardAddDeviceStep> deep = build(collected);
  // The search goes from "outer" to "inner" to the leaf, each step holding exactly one item. The
  // second tree has two items on its first level, so the search ends there with null.
  const SharedPtr<WizardAddDeviceStepItem> found = deep->FindSingleChoice();
  ASSERT_NE(found.Get(), nullptr);
  EXPECT_EQ(found->GetRunWizard(), "WzDeep");
  EXPECT_EQ(build(two)->FindSingleChoice().Get(), nullptr) << "two items: no single choice";
}

// The group page lists the device groups that hold kinds; the first device-type page shows the
// chosen one's kinds, and Back returns to the root with the row kept.
TEST_F(AddDeviceWizardTest, TheGroupPageOffersTheGroupsThatHoldKinds) {
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("optical", DeviceTypesRegistry::kGroupOptical, "Optical", "1", {}, "Optical", false)),
      11112);
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("tape", DeviceTypesRegistry::kGroupTape, "Tape", "1", {}, "Tape", false)), 11112);
  // Only the optical and the tape group get kinds. The disk group is asked as well but adds none,
  // which is why it must have no row.
  plugin_->fillGroup = [](int group, IDeviceSpecificationsRegistrator& into) {
    if (group == DeviceTypesRegistry::kGroupOptical) {
      Leaf(into, "WzA");
      Leaf(into, "WzB");
    } else if (group == DeviceTypesRegistry::kGroupTape) {
      Leaf(into, "WzC");
    }
  };
  WizardAddLSFSDevice sheet(server_, Settings(true));
  std::vector<std::string> rows;
  std::string chosenKinds;
  size_t rowAfterBack = 0;
  int levelAfterBack = 0;
  ui::testing::ModalScript script;
  // DoModal does not return while the sheet is open, so everything the user would do happens in
  // this callback, which has to end by closing the sheet. What it sees is kept in locals and
  // checked after DoModal.
  script.AnswerDialog([&](ui::Dialog&) {
    ConsoleSwitchList& groups = sheet.group_page().choices();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 0 && groups.IsCreated(); }));
    // Three keys are read although two rows are expected: the third has to come back empty, so a
    // row too many would be noticed.
    for (size_t i = 0; i < 3; ++i) rows.push_back(groups.GetItemKey(i));
    groups.SetSelectedIndex(1);
    // Row 1 is the tape group. Its step is a child of the root, hence level 2 after Next, and Back
    // has to lead to level 1 again with row 1 still selected.
    Press(sheet, ui::psbtn::kNext, [&] { return sheet.GetActiveIndex() == 1 && sheet.GetCurrentStep()->GetLevel() == 2; });
    chosenKinds = Tree(*sheet.GetCurrentStep());
    Press(sheet, ui::psbtn::kBack, [&] { return sheet.GetActiveIndex() == 0 && sheet.GetCurrentStep()->GetLevel() == 1; });
    rowAfterBack = groups.GetSelectedIndex();
    levelAfterBack = sheet.GetCurrentStep()->GetLevel();
    sheet.PressButton(ui::psbtn::kCancel);
  });
  sheet.DoModal();
  EXPECT_EQ(rows, (std::vector<std::string>{std::to_string(DeviceTypesRegistry::kGroupOptical),
                                            std::to_string(DeviceTypesRegistry::kGroupTape), ""}))
      << "the disk group holds no kind: no row";
  EXPECT_EQ(chosenKinds, "WzC");
  EXPECT_EQ(rowAfterBack, 1u);
  EXPECT_EQ(levelAfterBack, 1);
}

// The device groups' icons are the console's pictures: the group page draws each group's row
// with its icon from the console's shared icon set.
class ConsoleLeftParts : public AddDeviceWizardTest {
 protected:
  // The pictures of the images inside `element`, in order.
  static void PicturesIn(const ui::markup::Element& element, std::vector<ui::Image>& pictures) {
    // Takes an element's own picture before those of its children, so the result follows the order
    // of the markup. Every picture is asked for at size 16.
    if (const auto* image = dynamic_cast<const ui::markup::ImageElement*>(&element)) pictures.push_back(image->Picture(16));
    for (size_t i = 0; i < element.child_count(); ++i) PicturesIn(*element.child(i), pictures);
  }
};

TEST_F(ConsoleLeftParts, TheGroupPageShowsEachDeviceGroupsIcon) {
  // Called before the sheet is made, so that the console's icons are in use when the rows are
  // built.
  UseConsoleThemeIcons();
  for (int group : {DeviceTypesRegistry::kGroupOptical, DeviceTypesRegistry::kGroupTape}) {
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("kind" + std::to_string(group), group, "Kind", "1", {}, "Kind", false)), 11112);
  }
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("disk", DeviceTypesRegistry::kGroupHdd, "Disk", "1", {}, "Disk", false)), 11112);
  // All three groups hold a kind here, so each of them has a row and an icon to look at.
  plugin_->fillGroup = [](int group, IDeviceSpecificationsRegistrator& into) {
    if (group == DeviceTypesRegistry::kGroupHdd) Leaf(into, "WzA");
    if (group == DeviceTypesRegistry::kGroupOptical) Leaf(into, "WzB");
    if (group == DeviceTypesRegistry::kGroupTape) Leaf(into, "WzC");
  };
  WizardAddLSFSDevice sheet(server_, Settings(true));
  std::vector<std::vector<ui::Image>> rowPictures;
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    ConsoleSwitchList& groups = sheet.group_page().choices();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 0 && groups.IsCreated(); }));
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("console_shell", "device_group_icons")));
    ASSERT_NE(groups.GetMarkupElement(), nullptr);
    const LocalizationManager& texts = GetLocalizationManager();
    for (const char* key : {"IDS_DEVGRP_OPTICAL_CAPTION", "IDS_DEVGRP_TAPE_CAPTION", "IDS_DEVGRP_HDD_CAPTION"}) {
      const ui::markup::Element* row = groups.GetMarkupElement()->FindName(texts.GetText(key));
      // The entry is made before the row is checked, so a row that was not found leaves an empty
      // list at its own index and the row number in a failure message is still right.
      rowPictures.emplace_back();
      if (row != nullptr) PicturesIn(*row, rowPictures.back());
    }
    sheet.PressButton(ui::psbtn::kCancel);
  });
  sheet.DoModal();
  ASSERT_EQ(rowPictures.size(), 3u);
  for (size_t i = 0; i < rowPictures.size(); ++i) {
    // Stops the test before the next line would read an element of an empty list.
    ASSERT_EQ(rowPictures[i].size(), 1u) << "row " << i << ": one icon before its caption";
    EXPECT_FALSE(rowPictures[i][0].IsNull()) << "row " << i;
  }
}

TEST_F(AddDeviceWizardTest, HiddenPagesNeverShowAndTheStartingParametersComeLast) {
  // One kind and no group page: the plug-in's pages follow without a device-type page, so the
  // hidden "a1" leaves "a2" as the first page.
  plugin_->fillSteps = [](auto& root) { Leaf(root, "WzA"); };
  SharedPtr<WizardAddDeviceSettings> settings = Settings(false);
  settings->AddHiddenPage("a1");
  settings->SetParameter("ModuleID", "given");
  WizardAddLSFSDevice sheet(server_, settings);
  EXPECT_EQ(PageNames(sheet), (std::vector<std::string>{"a2", std::to_string(target_wizard_template::kAttachFinish),
                                                        std::to_string(target_wizard_template::kError)}));
  const WizardExecutionContext& context = *sheet.GetExecutionContext();
  // Page building sets the device type's values first and the starting parameters are applied over
  // them. CtxDeviceType, which the settings do not give, keeps the plug-in's value.
  EXPECT_EQ(context.GetParameterValue("ModuleID"), "given") << "the settings' value wins over the device type's";
  EXPECT_EQ(context.GetParameterValue("CtxDeviceType"), "KindsDevice");
  EXPECT_EQ(sheet.finish_page().GetHelpTopic(), "help_WzA");
}

// Back from the first plug-in page forgets the kind and its pages; another kind brings only
// its own; a group on level 1 adds the page of index 2, and Back from it takes it away.
TEST_F(AddDeviceWizardTest, TheDeviceTypePagesWalkDownAndBack) {
  plugin_->fillSteps = [](auto& root) {
    Leaf(root, "WzA");
    Leaf(root, "WzB");
    Leaf(*Group(root, "more"), "WzC");
  };
  WizardAddLSFSDevice sheet(server_, Settings(false));
  std::vector<std::string> afterA;
  std::vector<std::string> afterBack;
  std::vector<std::string> afterB;
  std::vector<std::string> inGroup;
  // Starts as a real pointer, so the null found at the end can only come from the context after
  // Back.
  IPlugin* pluginAfterBack = &*plugin_;
  int levelAfterGroupBack = 0;
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 0 && ActiveTypePage(sheet).choices().IsCreated(); }));
    Choose(sheet, "WzA", [&] { return sheet.GetActiveIndex() == 1; });
    afterA = PageNames(sheet);
    // A page count of 1 shows that the plug-in's pages went together with the finish and error
    // pages behind them, leaving only the device-type page.
    Press(sheet, ui::psbtn::kBack, [&] { return sheet.GetActiveIndex() == 0 && sheet.GetPageCount() == 1; });
    afterBack = PageNames(sheet);
    pluginAfterBack = sheet.GetExecutionContext()->GetPlugin();
    Choose(sheet, "WzB", [&] { return sheet.GetActiveIndex() == 1; });
    afterB = PageNames(sheet);
    Press(sheet, ui::psbtn::kBack, [&] { return sheet.GetPageCount() == 1; });
    // Choosing a group runs no wizard: one more device-type page opens and the current step
    // becomes the group's child step on level 2.
    Choose(sheet, "more", [&] { return sheet.GetActiveIndex() == 1 && sheet.GetCurrentStep()->GetLevel() == 2; });
    EXPECT_EQ(sheet.GetPage(1), sheet.GetDevicePage(2).Get()) << "level 1's group opens the page of index 2";
    for (int i = 0; i < sheet.GetCurrentStep()->GetItemCount(); ++i) inGroup.push_back(sheet.GetCurrentStep()->GetItem(i)->GetKey());
    Press(sheet, ui::psbtn::kBack, [&] { return sheet.GetActiveIndex() == 0 && sheet.GetPageCount() == 1; });
    levelAfterGroupBack = sheet.GetCurrentStep()->GetLevel();
    sheet.PressButton(ui::psbtn::kCancel);
  });
  sheet.DoModal();
  const std::string type = std::to_string(target_wizard_template::kChoice);
  const std::string finish = std::to_string(target_wizard_template::kAttachFinish);
  const std::string error = std::to_string(target_wizard_template::kError);
  EXPECT_EQ(afterA, (std::vector<std::string>{type, "a1", "a2", finish, error}));
  EXPECT_EQ(afterBack, std::vector<std::string>{type});
  EXPECT_EQ(pluginAfterBack, nullptr);
  EXPECT_EQ(afterB, (std::vector<std::string>{type, "b1", finish, error}));
  EXPECT_EQ(inGroup, std::vector<std::string>{"WzC"});
  EXPECT_EQ(levelAfterGroupBack, 1);
  // No message box came up, so neither a choice nor a step back was refused on the way.
  EXPECT_TRUE(script.task_dialogs_shown().empty());
}

// Every row of the device-type page is drawn with its caption above its description, in a
// program that registered no markup tags of its own.
TEST_F(AddDeviceWizardTest, TheDeviceTypePageDrawsEachKindsCaption) {
  plugin_->fillSteps = [](auto& root) {
    Leaf(root, "WzA");
    Leaf(root, "WzB");
  };
  WizardAddLSFSDevice sheet(server_, Settings(false));
  std::vector<std::string> captions;
  std::vector<int> heights;
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 0 && ActiveTypePage(sheet).choices().IsCreated(); }));
    ConsoleSwitchList& rows = ActiveTypePage(sheet).choices();
    // Drawing the sheet lays the rows out.
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "add_device_type_rows")));
    ASSERT_NE(rows.GetMarkupElement(), nullptr);
    for (const char* caption : {"WzA", "WzB"}) {
      // Rows are found by their caption. A row that is not there adds "(no row)" and height 0, so
      // both lists keep two entries and the comparison shows which one failed.
      const ui::markup::Element* row = rows.GetMarkupElement()->FindName(caption);
      captions.push_back(row != nullptr ? row->GetText() : "(no row)");
      heights.push_back(row != nullptr ? row->bounds().Height() : 0);
    }
    sheet.PressButton(ui::psbtn::kCancel);
  });
  sheet.DoModal();
  EXPECT_EQ(captions, (std::vector<std::string>{"WzA", "WzB"}));
  EXPECT_EQ(heights, (std::vector<int>{32, 32}));
}

TEST_F(AddDeviceWizardTest, TabOnTheDeviceTypePageDrawsTheFocusCueOfTheChoice) {
  plugin_->fillSteps = [](auto& root) {
    Leaf(root, "WzA");
    Leaf(root, "WzB");
  };
  WizardAddLSFSDevice sheet(server_, Settings(false));
  // Both flags start with the value that would fail the test, so it cannot pass when the callback
  // does not get as far as reading them.
  bool before = true;
  bool after = false;
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 0 && ActiveTypePage(sheet).choices().IsCreated(); }));
    ConsoleSwitchList& rows = ActiveTypePage(sheet).choices();
    // The sheet is made the active window first, so that the Tab key reaches it. The cue is read
    // before and after the key, since it has to appear because of the keyboard and not simply
    // because the page was opened.
    ui::testing::Activate(sheet);
    before = rows.HasFocusCue();
    ui::testing::PressKey(sheet, ui::testing::Key::kTab);
    after = rows.HasFocusCue();
    sheet.PressButton(ui::psbtn::kCancel);
  });
  sheet.DoModal();
  EXPECT_FALSE(before) << "a mouse user sees no cue";
  EXPECT_TRUE(after);
}

// Next with nothing to choose, or with a group one level deeper than the five pages, stays on
// the page behind one error box.
TEST_F(AddDeviceWizardTest, TheDeviceTypePageRefusesAnEmptyListAndATreeTooDeep) {
  struct Case {
    const char* what;
    std::function<void(IDeviceSpecificationsRegistrator&)> steps;
    std::vector<std::string> path;  // the groups chosen before the refused Next
    const char* refusal;
  };
  const Case cases[] = {
      {"an empty list", [](auto&) {}, {}, "IDS_WIZARD_SELECT_DEVICE_TYPE_NOTHING_SELECTED"},
      {"a fifth level",
       [](auto& root) {
         Leaf(*Group(*Group(*Group(*Group(*Group(root, "g1"), "g2"), "g3"), "g4"), "g5"), "WzA");
         // A second kind beside "g1" is needed: a chain of groups with one item each would count
         // as a single choice, and the sheet would go to the pages of "WzA" without showing a
         // device-type page.
         Leaf(root, "WzB");
       },
       {"g1", "g2", "g3"}, "IDS_WIZARD_SELECT_DEVICE_TYPE_TOO_DEEP"},
  };
  for (const Case& c : cases) {
    plugin_->fillSteps = c.steps;
    WizardAddLSFSDevice sheet(server_, Settings(false));
    ui::testing::ModalScript script;
    // The answer is arranged before the sheet runs, because the error box blocks the callback's
    // work on the sheet until somebody presses OK.
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    int stayedOn = -1;
    int pages = 0;
    script.AnswerDialog([&](ui::Dialog&) {
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 0 && ActiveTypePage(sheet).choices().IsCreated(); }));
      for (const std::string& group : c.path) {
        const int level = sheet.GetCurrentStep()->GetLevel() + 1;
        // The walk starts on level 1, and "g1", "g2" and "g3" lead to levels 2, 3 and 4. The
        // current step is checked for null first, because the condition is also evaluated while
        // the move is still going on.
        Choose(sheet, group, [&] { return sheet.GetCurrentStep().Get() != nullptr && sheet.GetCurrentStep()->GetLevel() == level; });
      }
      const int page = sheet.GetActiveIndex();
      // For the empty list there is no key to choose, so Next is pressed with nothing selected. In
      // the deep tree "g4" is the choice on level 4 that has to be refused.
      const std::string last = c.path.empty() ? "" : "g4";
      Choose(sheet, last, [&] { return !script.task_dialogs_shown().empty(); });
      // 0 means that Next did not leave the page. The page count is one first page plus one for
      // each group entered, so 1 for the empty list and 4 for the deep tree.
      stayedOn = sheet.GetActiveIndex() - page;
      pages = sheet.GetPageCount();
      sheet.PressButton(ui::psbtn::kCancel);
    });
    sheet.DoModal();
    EXPECT_EQ(stayedOn, 0) << c.what;
    EXPECT_EQ(pages, static_cast<int>(c.path.size()) + 1) << c.what;
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << c.what;
    const auto& box = script.task_dialogs_shown()[0];
    // The text may stand in either part of the box, so both are joined and searched.
    EXPECT_NE((box.main_instruction + box.content).find(GetLocalizationManager().GetText(c.refusal)), std::string::npos)
        << c.what;
  }
}

TEST_F(AddDeviceWizardTest, TheErrorPageShowsTheContextsErrorElseThePlugInsText) {
  struct Case {
    const char* contextError;
    const char* pluginError;
    const char* shown;
  };
  const Case cases[] = {
      {"the server refused", "the plug-in's text", "the server refused"},
      {"", "the plug-in's text", "the plug-in's text"},
  };
  for (const Case& c : cases) {
    plugin_->fillSteps = [](auto& root) { Leaf(root, "WzNoPages"); };
    // The wizard is known but has no pages, so its registration succeeds and adds nothing. The
    // test then waits for the error page's text without pressing Next.
    plugin_->wizards["WzNoPages"] = {};
    plugin_->errorText = c.pluginError;
    WizardAddLSFSDevice sheet(server_, Settings(false));
    // Set after construction, which fills the context's parameters, and before the sheet runs. An
    // empty message makes the page fall back to the text from the plug-in's GetErrorInfo.
    sheet.GetExecutionContext()->SetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter, c.contextError);
    std::string shown;
    ui::testing::ModalScript script;
    script.AnswerDialog([&](ui::Dialog&) {
      ui::Window* details = sheet.error_page().GetDlgItem(target_wizard_id::kDetails);
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return details != nullptr && !details->GetText().empty(); }));
      shown = details->GetText();
      sheet.PressButton(ui::psbtn::kCancel);
    });
    sheet.DoModal();
    EXPECT_EQ(shown, c.shown) << c.contextError;
  }
}

// The quick form runs the target wizards' plug-in's quick wizard whatever the settings say of
// pages and devices, with the settings' parameters; without the plug-in, or with one that lacks the wizard, only the error page
// is left, naming the wizard.
TEST_F(AddDeviceWizardTest, TheQuickFormRunsTheTargetPluginsQuickWizard) {
  const std::string finish = std::to_string(target_wizard_template::kAttachFinish);
  const std::string error = std::to_string(target_wizard_template::kError);
  struct Case {
    const char* what;
    int32_t moduleId;
    std::vector<std::string> quickPages;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {"the plug-in's pages, hidden names and all", 11127, {"q1", "q2"}, {"q1", "q2", finish, error}},
      {"a plug-in without the wizard", 11127, {}, {error}},
      {"no plug-in of the target wizards", 11112, {"q1"}, {error}},
  };
  for (const Case& c : cases) {
    // The fixture's plug-in has module id 11112 and would stay loaded, so each case starts with a
    // new manager that holds just the plug-in under test.
    DestroyPluginsManager();
    plugin_ = new KindsPlugin();
    plugin_->moduleId = c.moduleId;
    // With no quick pages the wizard is not entered at all, so the plug-in reports it as unknown
    // instead of giving an empty page list.
    if (!c.quickPages.empty()) plugin_->wizards[WizardFastAddLSFSDevice::kWizardName] = c.quickPages;
    std::unique_ptr<os::DynamicLibrary> none;
    ASSERT_NE(GetPluginsManager().AddPlugin(plugin_, none), 0u);
    SharedPtr<WizardAddDeviceSettings> settings = Settings(false);
    // These settings are there to be ignored: "q1" is hidden and yet expected among the pages, and
    // the context device must reach the context neither as a device nor through its parameters.
    // Only "Size" has to arrive.
    settings->AddHiddenPage("q1");
    settings->contextDevice.Reset(new Device());
    settings->contextDevice->SetParameter("fromDevice", "copied");
    settings->SetParameter("Size", "2048");
    WizardFastAddLSFSDevice sheet(server_, settings);
    EXPECT_EQ(PageNames(sheet), c.pages) << c.what;
    const WizardExecutionContext& context = *sheet.GetExecutionContext();
    EXPECT_EQ(context.GetDevice().Get(), nullptr) << c.what << ": no context device";
    EXPECT_EQ(context.GetParameterValue("fromDevice"), "") << c.what << ": the device's parameters stay out";
    EXPECT_EQ(sheet.GetText(), "Add Device Wizard") << c.what << ": the caption is the title from the start";
    EXPECT_EQ(context.GetParameterValue("Size"), "2048") << c.what << ": the settings' parameters come last";
    // A single page is the error page, and the message in the context has to name the wizard that
    // could not run. Otherwise the wizard's info was read, which shows in the device type.
    if (c.pages.size() == 1) {
      EXPECT_NE(context.GetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter).find(WizardFastAddLSFSDevice::kWizardName),
                std::string::npos)
          << c.what;
    } else {
      EXPECT_EQ(context.GetParameterValue("CtxDeviceType"), "KindsDevice") << c.what;
    }
  }
}

// The welcome page of a product that shows one, in the Aero layout, and the classic finish page
// after the plug-in's page.
TEST_F(AddDeviceWizardTest, TheWelcomeAndTheClassicFinishPage) {
  xml::XmlDocument document;
  document.Create();
  // The product lists plug-in 11112, the id of the fixture's plug-in, and gives its welcome texts
  // as message keys.
  ASSERT_TRUE(document.LoadXml(R"(<Welcoming identificationString="Welcoming"><wizards><pages>
      <wizardWelcomePage display="yes"><welcomeHeaderText>IDS_PRODUCT_CONVERTANE_WELCOME_HEADER</welcomeHeaderText>
      <welcomeBodyText>IDS_PRODUCT_CONVERTANE_WELCOME_BODY</welcomeBodyText>
      </wizardWelcomePage></pages></wizards><plugins><plugin uid="11112" name="kinds"/></plugins></Welcoming>)"));
  SharedPtr<LumivaneProductInfo> product(new LumivaneProductInfo());
  product->Load(document.GetRoot());
  // Done before the sheet is built, because the sheet takes the welcome texts from the product and
  // the test looks for the translated body.
  product->Localize(&GetLocalizationManager());
  plugin_->fillSteps = [](auto& root) { Leaf(root, "WzB"); };
  for (const bool aero : {true, false}) {
    // Set before the sheet is constructed in each round, so that the sheet is built in the layout
    // under test.
    GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(aero);
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings(product));
    settings->showDeviceGroupPage = false;
    WizardAddLSFSDevice sheet(server_, settings);
    // The product's wish for a welcome page puts that page at index 0, ahead of the plug-in's page
    // "b1", which Next then reaches at index 1.
    ASSERT_EQ(sheet.GetPage(0), &sheet.welcome()) << aero;
    std::string body;
    ui::testing::ModalScript script;
    script.AnswerDialog([&](ui::Dialog&) {
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 0 && sheet.welcome().bodyMarkup().IsCreated(); }));
      body = sheet.welcome().bodyMarkup().GetMarkupText();
      if (aero) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "add_device_welcome")));
      }
      Press(sheet, ui::psbtn::kNext, [&] { return sheet.GetActiveIndex() == 1; });
      // What the plug-in's page would have created.
      sheet.GetExecutionContext()->SetParameterValue("DeviceName", "disk1");
      Press(sheet, ui::psbtn::kNext, [&] { return sheet.GetActiveTemplateId() == target_wizard_template::kAttachFinish; });
      // Compares for equality, so Back and Next must both be gone and Finish alone be offered.
      // Waiting for it also keeps the test from pressing Finish too early.
      EXPECT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
      if (!aero) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "add_device_finish_classic")));
      }
      sheet.PressButton(ui::psbtn::kFinish);
    });
    sheet.DoModal();
    // The body is shown inside markup, so the text is searched for in it and not compared as a
    // whole.
    EXPECT_NE(body.find(GetLocalizationManager().GetText("IDS_PRODUCT_CONVERTANE_WELCOME_BODY")), std::string::npos) << body;
  }
}

TEST(AddDeviceSettings, TheProductGivesTheWelcomeAndGroupPagesDefaults) {
  const auto product = [](const char* grouping, const char* welcome) {
    xml::XmlDocument document;
    document.Create();
    // EXPECT is used because this function returns a value; a failing ASSERT needs a function that
    // returns void.
    EXPECT_TRUE(document.LoadXml(std::string("<P identificationString='P'><wizards><wizardDeviceCreation><groupingMethod>") +
                                 grouping + "</groupingMethod></wizardDeviceCreation><pages><wizardWelcomePage display='" +
                                 welcome + "'/></pages></wizards></P>"));
    SharedPtr<LumivaneProductInfo> info(new LumivaneProductInfo());
    info->Load(document.GetRoot());
    return info;
  };
  struct Case {
    const char* what;
    SharedPtr<LumivaneProductInfo> product;
    bool welcome;
    bool groupPage;
  };
  const Case cases[] = {
      {"no product", {}, false, true},
      {"grouped by physical type, welcome shown", product("UseGroupDevicesByPhysicalType", "yes"), true, true},
      {"not grouped, no welcome", product("None", "no"), false, false},
  };
  for (const Case& c : cases) {
    // Without a product the group page is shown and the welcome page is not. With one, the
    // grouping method and the page's display attribute decide, so the two defaults can differ from
    // case to case.
    const WizardAddDeviceSettings settings(c.product);
    EXPECT_EQ(settings.showWelcomePage, c.welcome) << c.what;
    EXPECT_EQ(settings.showDeviceGroupPage, c.groupPage) << c.what;
    // These defaults must be the same in every case, with a product or without.
    EXPECT_TRUE(settings.useSystemGroups && settings.wizardRulesOnly && settings.title.empty()) << c.what;
    EXPECT_EQ(settings.GetParameter("never set"), "") << c.what;
  }
}

TEST(AddDeviceWelcomeBody, LinesSplitAtTheTildeAndShowAsText) {
  // The expected markup is compared as a whole, so a change of the padding or of the wrapping in
  // the page has to be made here too.
  const std::string open = "<StackPanel ><TextBlock Padding='9, 6, 30, 7' TextWrapping='Wrap'>";
  const std::string close = "</TextBlock></StackPanel>";
  struct Case {
    const char* body;
    const char* lines;
  };
  const Case cases[] = {
      {"one~two", "one<LineBreak/>two"},
      {"one~~two", "one<LineBreak/>two"},
      {"~one~", "one"},
      {"", ""},
      {"a <b>~&c", "a &lt;b&gt;<LineBreak/>&amp;c"},
  };
  // Empty lines vanish: "one~~two" has a single break and "~one~" has none. Each line's text is
  // escaped while the breaks stay markup, so "a <b>~&c" shows its brackets and its ampersand as
  // characters.
  for (const Case& c : cases) EXPECT_EQ(WizardPageWelcome::BodyMarkup(c.body), open + c.lines + close) << c.body;
  // The title goes through the same escaping, so a name in angle brackets is shown and not read as
  // a tag.
  EXPECT_NE(WizardPageWelcome::TitleMarkup("<Welcome>").find("&lt;Welcome&gt;"), std::string::npos);
}

}  // namespace
