// Plug-ins made of descriptions: what the loaders read (in any section order, with their
// defaults, icons from files and modules, language tables), and how the plug-in answers the
// console from it (device types, creation steps, states, menus, new devices, value functions).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "build_tree_paths.h"
#include "console/plugins/generic/device_creation_description.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/generic/property_functions.h"
#include "console/plugins/generic/tests/description_files_test_base.h"
#include "console/plugins/loader/device_registration.h"
#include "console/plugins/loader/plugin_descriptions.h"
#include "console/plugins/menus/context_menu_description.h"
#include "console/plugins/states/device_states.h"
#include "console/plugins/testing/fake_device.h"
#include "console/plugins/views/device_view.h"
#include "console/services/branding/size_units.h"
#include "console/services/log_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_context_parameter.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/testing/text_test_control.h"
#include "control_client/command_builder.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/resources.h"
#include "platform/os/tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using plugins_testing::FakeDevice;

// Glues short descriptions together from section constants, loads them and compares the plug-in's
// answers with literal values. Load puts the sections between the root's tags; one test hands a
// parsed document straight to LoadDescription instead, and two take a plug-in from a module.
// Several tests share the constants, so a change to one can move expectations elsewhere. The path
// they rely on runs from a wizard's name to its device type, and from that type to a group and a
// name for a new device.
constexpr const char* kHead =
    "<?xml version='1.0'?><lumiVanePlugin name='T' version='1.5' uid='500' description='d'>";
constexpr const char* kResources =
    "<resources><icons><icon id='I' sourceLink='i.png' width='16' height='16'/></icons></resources>";

class GenericPluginTest : public plugins_testing::DescriptionFilesTest {
 protected:
  // Loads the description `body` (between the root's tags) from the file `name`.
  std::unique_ptr<GenericPlugin> Load(const std::string& body, const std::string& name = "t.plg") {
    // The head opens the root and this line closes it, so a body holds whole sections and no root
    // tag of its own.
    return LoadFile(name, kHead + body + "</lumiVanePlugin>");
  }
};

// What a plug-in holds, as one text: for comparing two readings.
std::string Summary(const GenericPlugin& plugin) {
  // No separator stands between uid, name and version: uid 500, name T and version 1.5 read
  // 500T1.5.
  std::string text = std::to_string(plugin.GetUid()) + plugin.GetName() + plugin.GetVersion();
  for (const auto& info : plugin.GetDeviceInfos()) {
    text += "|" + info->deviceType + ":" + std::to_string(info->deviceGroup) + ":" + info->contextMenuId;
  }
  for (const auto& step : plugin.GetCreationSteps()) {
    // The last number counts the direct children only, so a step with one child that has children
    // of its own still shows 1.
    text += "|" + step->id + ":" + std::to_string(step->priority) + ":" + std::to_string(step->steps.size());
  }
  for (const auto& view : plugin.GetViews()) text += "|view " + view->GetDeviceType();
  for (const auto& [name, menu] : plugin.GetMenus()) text += "|menu " + name + std::to_string(menu->GetItemCount());
  // A type without states may give a null pointer here, which the next line counts as 0.
  const auto* states = plugin.GetStates("Disk");
  text += "|states " + std::to_string(states != nullptr ? states->size() : 0);
  return text;
}

// The two types differ only in case and lie in different groups, 2 and 1. This shows that both
// records are kept while a search that ignores case finds the first.
constexpr const char* kDevices =
    "<devices><device deviceType='Disk' symName='disk' typeCaption='IDS_DISK' description='x' "
    "smallIconID='I' smallIconError='I' smallIconWarning='I' smallIconNonAttached='I' "
    "largeIconID='I' moduleID='500' contextMenuID='M' deviceGroup='2'/>"
    "<device deviceType='DISK' typeCaption='second' description='x' smallIconID='' smallIconError='' "
    "smallIconWarning='' smallIconNonAttached='' largeIconID='' moduleID='500' deviceGroup='1'/></devices>";
// Step g names a sysGroup but no priority, which gives it priority 0, while a has neither and gets
// 1.
constexpr const char* kCreation =
    "<deviceCreation><stepSpecification id='a' labelID='L' descriptionID='D' runWizard='W'/>"
    "<stepSpecification id='g' labelID='L' descriptionID='D' sysGroup='3'>"
    "<stepSpecification id='g1' labelID='L' descriptionID='D' runWizard='W'/></stepSpecification>"
    "</deviceCreation>";
// W stands here twice, first for a type no device has and then for Disk, so a reader that kept the
// first one would lead new devices nowhere.
constexpr const char* kWizards =
    "<wizards><wizard name='W' deviceType='Nothing'/><wizard name='W' deviceType='Disk' "
    "defaultHelpID='h'/><wizard deviceType='Disk'/></wizards>";
// With mode 1 both of the first two states hold, since 1 equals 1 and is not 0, so their order
// decides the answer. The third has a condition group with nothing in it and is dropped on
// reading, which leaves two.
constexpr const char* kStates =
    "<deviceStates><state name='first' deviceType='Disk' type='Warning' description='IDS_FIRST'>"
    "<conditions><deviceProperty name='mode' function='Equal' param1='1'/></conditions></state>"
    "<state name='second' deviceType='Disk' type='error' icon='I'><conditions>"
    "<deviceProperty name='mode' function='NotEqual' param1='0'/></conditions></state>"
    "<state name='invalid' deviceType='Disk' type='error'><conditions><complexConditions/>"
    "</conditions></state></deviceStates>";
constexpr const char* kViews =
    "<propertiesViews><devicePropertiesView deviceType='Disk'><propertiesContainer type='List'>"
    "<property name='file' caption='IDS_FILE'/></propertiesContainer></devicePropertiesView>"
    "</propertiesViews>";
constexpr const char* kMenus =
    "<contextMenu><menu name='M'><menuItem caption='IDS_OPEN'><callback id='Open'/></menuItem></menu>"
    "<menu name='Empty'/></contextMenu>";

// Both readings are compared with each other and then with a literal text, because two readings
// that lost the same section would still be equal.
TEST_F(GenericPluginTest, SectionsInAnyOrderGiveTheSamePlugin) {
  const std::string sections[] = {kResources, kDevices, kCreation, kWizards, kStates, kViews, kMenus};
  std::string inOrder, reversed;
  for (const std::string& section : sections) inOrder += section;
  for (auto it = std::rbegin(sections); it != std::rend(sections); ++it) reversed += *it;
  const auto first = Load(inOrder, "a.plg");
  const auto second = Load(reversed, "b.plg");
  ASSERT_NE(first, nullptr) << LogText();
  ASSERT_NE(second, nullptr) << LogText();
  EXPECT_EQ(Summary(*first), Summary(*second));
  // In g:0:1 the 0 is the priority and the 1 its single child; in M1 the menu's name is followed
  // by its one item.
  EXPECT_EQ(Summary(*first), "500T1.5|Disk:2:M|DISK:1:|a:1:0|g:0:1|view Disk|menu M1|states 2")
      << "both devices of one type are kept, the menu without items and the invalid state go";
  // The lower-case disk matches both Disk and DISK, so the caption tells which of the two records
  // was found.
  EXPECT_EQ(first->FindDeviceInfo("disk")->typeCaption, "IDS_DISK") << "the first of a type";
  std::pair<std::string, std::string> wizard;
  first->GetWizardInfo("W", wizard);
  EXPECT_EQ(wizard, (std::pair<std::string, std::string>{"Disk", "h"})) << "the second W replaces the first";
  // The pair still holds the answer for W from the call before, which is what makes an untouched
  // result visible.
  first->GetWizardInfo("Missing", wizard);
  EXPECT_EQ(wizard.first, "Disk") << "a name that names nothing leaves the answer as it was";
}

// The two descriptions differ only in an empty wizards element, so its absence alone explains the
// refusal.
TEST_F(GenericPluginTest, AMissingWizardsSectionIsRejectedWithItsLogLine) {
  EXPECT_EQ(Load(std::string(kResources) + kDevices + kCreation, "nowizards.plg"), nullptr);
  EXPECT_NE(Load(std::string(kResources) + kDevices + kCreation + "<wizards/>", "wizards.plg"), nullptr)
      << "without propertiesViews and deviceStates it loads";
  const std::string log = LogText();
  // The searched text stops after the first expected element, so further elements in the schema's
  // list do not matter to the test.
  EXPECT_NE(log.find("Load plugin was FAILED! Reason=Element 'lumiVanePlugin': Missing child "
                     "element(s). Expected is one of ( wizards"),
            std::string::npos)
      << log;
  // Folder() ends with its separator, which is why file names are appended to it directly here and
  // elsewhere.
  EXPECT_NE(log.find("file=" + Folder() + "nowizards.plg"), std::string::npos) << log;
}

TEST_F(GenericPluginTest, TheReaderTakesItsDefaults) {
  // The reader itself, without the schema: a device without a group, steps without priority.
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(
      "<lumiVanePlugin><devices><device deviceType='A'/></devices><deviceCreation>"
      "<stepSpecification id='plain'/><stepSpecification id='sys' sysGroup='4'/>"
      "<stepSpecification id='own' sysGroup='4' priority='7'/>"
      "<stepSpecification id='leaf' runWizard='W'><stepSpecification id='ignored'/></stepSpecification>"
      "<stepSpecification id='p'><parameters><parameter name='n' value='v'/><parameter name='e'/>"
      "</parameters></stepSpecification></deviceCreation></lumiVanePlugin>"));
  GenericPlugin plugin;
  plugin.LoadDescription(document.GetRoot(), Folder(), nullptr);
  ASSERT_EQ(plugin.GetDeviceInfos().size(), 1u);
  // Two defaults meet here: the reader gives 10 to a device without a deviceGroup, while a record
  // that no reader has touched starts with 11. Merging them would change the groups such devices
  // belong to.
  EXPECT_EQ(plugin.GetDeviceInfos()[0]->deviceGroup, 10);
  EXPECT_EQ(GenericPlugin::DeviceInfo().deviceGroup, 11) << "a fresh record";
  const auto& steps = plugin.GetCreationSteps();
  ASSERT_EQ(steps.size(), 5u);
  // These three lines cover the choice of a priority: without a sysGroup it is 1, with a sysGroup
  // it is 0, and a written priority wins over both, as 7 does here.
  EXPECT_EQ(steps[0]->priority, 1);
  EXPECT_EQ(steps[1]->priority, 0);
  EXPECT_EQ(steps[2]->priority, 7);
  EXPECT_TRUE(steps[3]->steps.empty()) << "a step that names a wizard has no children";
  // The size is asserted before the element is read, since an index into an empty vector would be
  // undefined.
  ASSERT_EQ(steps[4]->parameters.size(), 1u) << "a pair without value is not stored";
  EXPECT_EQ(steps[4]->parameters[0]->name, "n");
}

TEST_F(GenericPluginTest, IconsComeFromTheFileElseTheModule) {
  // A file beside the description: drawn at its declared size.
  const fs::path png = plugins_testing::kIconPng;
  // copy_file does not create folders, so this one has to exist first.
  fs::create_directories(Folder() + "icons");
  fs::copy_file(png, Folder() + "icons/red.png");
  fs::copy_file(png, Folder() + "icons/described_small.png");
  // The four icons take the four ways a file can go: drawn at 16, drawn at the default size
  // because 0 is declared, missing, and a device that would deliver bytes without end.
  const auto plugin = Load(
      "<resources><icons><icon id='FILE' sourceLink='icons/red.png' width='16' height='16'/>"
      "<icon id='DEFAULT' sourceLink='icons/red.png' width='0' height='0'/>"
      "<icon id='GONE' sourceLink='icons/none.png' width='16' height='16'/>"
      "<icon id='DEVICE' sourceLink='/dev/zero' width='16' height='16'/></icons></resources>"
      "<devices/><deviceCreation/><wizards/>");
  ASSERT_NE(plugin, nullptr) << LogText();
  EXPECT_EQ(plugin->GetIcon("FILE").size().width, 16);
  EXPECT_EQ(plugin->GetIcon("DEFAULT").size().width, 32) << "the default icon size";
  EXPECT_TRUE(plugin->GetIcon("GONE").IsNull()) << "a file description has no module to fall back to";
  EXPECT_TRUE(plugin->GetIcon("DEVICE").IsNull()) << "only regular files are read";

  // The module's description names a file that is missing: the module's picture of that id.
  os::DynamicLibrary module;
  // The library is declared before the plug-in made from it, so at the end of the test the plug-in
  // is destroyed first, while the module is still open.
  ASSERT_EQ(module.Open(std::string(TEST_MODULES_DIR) + "/test_plugin_described.so"), os::kErrorSuccess);
  const std::unique_ptr<GenericPlugin> described(LoadPluginFromDllResource(Folder(), module, &schema_));
  ASSERT_NE(described, nullptr) << LogText();
  // The width tells the source: 32 comes from the picture inside the module, 16 on the next line
  // from the file copied into the icons folder above.
  EXPECT_EQ(described->GetIcon("DESCRIBED_LARGE").size().width, 32) << "the resource's own size";
  EXPECT_EQ(described->GetIcon("DESCRIBED_SMALL").size().width, 16) << "the folder's file";
}

TEST_F(GenericPluginTest, LanguageFilesWinOverTheModulesTable) {
  Write("Localizations/Language_en-us.xml",
        "<?xml version='1.0'?><Language name='en-us' write='English'>"
        "<Phrase ID='IDS_DESCRIBED_TYPE'>Described disk (file)</Phrase></Language>");
  Write("Localizations/Language_de-de.xml",
        "<?xml version='1.0'?><Language name='de-de' write='Deutsch'>"
        "<Phrase ID='IDS_DESCRIBED_TYPE'>Beschriebene Platte</Phrase></Language>");
  // This file ends in the middle of a tag. It must not keep the other two languages from loading.
  Write("Localizations/Language_broken.xml", "<Language");
  os::DynamicLibrary module;
  ASSERT_EQ(module.Open(std::string(TEST_MODULES_DIR) + "/test_plugin_described.so"), os::kErrorSuccess);
  const std::unique_ptr<GenericPlugin> plugin(LoadPluginFromDllResource(Folder(), module, &schema_));
  ASSERT_NE(plugin, nullptr);
  plugin->SetLanguage("en-us");
  // The module has a text for this key too, and the file's text comes first. The next line shows
  // that the choice is made key by key and not table by table.
  EXPECT_EQ(plugin->GetText("IDS_DESCRIBED_TYPE"), "Described disk (file)");
  EXPECT_EQ(plugin->GetText("IDS_DESCRIBED_FILE"), "Image file (module)") << "only the module has it";
  // A key found in neither place comes back behind a space, a star and a space. Other tests here
  // use that mark as proof that a text went through translation.
  EXPECT_EQ(plugin->GetText("IDS_NOWHERE"), " * IDS_NOWHERE") << "the console answers the rest";
  plugin->SetLanguage("de-de");
  EXPECT_EQ(plugin->GetText("IDS_DESCRIBED_TYPE"), "Beschriebene Platte");
  // After de-de the fallback shows clearly: the language goes to en-us and does not stay at the
  // one set before.
  plugin->SetLanguage("xx-yy");
  EXPECT_EQ(plugin->GetCurrentLanguage(), "en-us") << "a language the plug-in lacks falls back";
}

TEST_F(GenericPluginTest, CreationStepsFitTheirGroup) {
  // Wizard W leads to disk, which is found as the Disk device in group 2. Wizard X names a type
  // that no device has, so the steps that run it fit no particular group.
  const auto plugin = Load(
      std::string(kResources) + kDevices +
      "<deviceCreation><stepSpecification id='top' labelID='L' descriptionID='D' runWizard='W'/>"
      "<stepSpecification id='other' labelID='L' descriptionID='D' runWizard='X'/>"
      "<stepSpecification id='group' labelID='L' descriptionID='D' runCommand='c'>"
      "<stepSpecification id='inner' labelID='L' descriptionID='D' runWizard='W'/>"
      "<stepSpecification id='innerX' labelID='L' descriptionID='D' runWizard='X'/></stepSpecification>"
      "</deviceCreation><wizards><wizard name='W' deviceType='disk'/><wizard name='X' deviceType='none'/>"
      "</wizards>");
  ASSERT_NE(plugin, nullptr) << LogText();
  // Writes the tree as one line, with one > per level before an id, so a child that was moved up
  // to the top is told from one still under its group.
  const auto ids = [](const DeviceCreationSpecification& tree) {
    std::string text;
    // The lambda calls itself through this variable, which is why it has a written type: with auto
    // the name could not be used inside its own initializer.
    std::function<void(const DeviceCreationSpecification&, int)> walk = [&](const DeviceCreationSpecification& node, int depth) {
      for (const auto& step : node.GetSteps()) {
        text += std::string(static_cast<std::size_t>(depth), '>') + step->GetId() + " ";
        walk(*step, depth + 1);
      }
    };
    walk(tree, 0);
    return text;
  };
  struct Case {
    int group;
    bool wizardStepsOnly;
    const char* registered;
  };
  // Group 2 drops the top-level step other, whose wizard X has no device, yet keeps innerX because
  // it came in with its parent. With the flag set, the group node goes and its children stand at
  // the top level. Group 11 takes all the steps and group 0 none.
  const Case cases[] = {
      {2, false, "top group >inner >innerX "},  // children are not tested again
      {2, true, "top inner innerX "},
      {11, false, "top other group >inner >innerX "},
      {11, true, "top other inner innerX "},
      {0, false, ""},
  };
  for (const Case& c : cases) {
    // Each case fills a tree of its own, so no steps from the case before can show up in the text.
    DeviceCreationSpecification tree;
    plugin->RegisterCreationSteps(c.group, &tree, c.wizardStepsOnly);
    EXPECT_EQ(ids(tree), c.registered) << "group " << c.group << " flag " << c.wizardStepsOnly;
  }
  DeviceCreationSpecification tree;
  plugin->RegisterCreationSteps(11, &tree, false);
  // The bare L of the description would mean that the label was copied without translation.
  EXPECT_EQ(tree.GetSteps()[0]->GetLabel(), " * L") << "labels arrive translated";
  // Index 2 is the step group, after top and other; this relies on group 11 letting all three in.
  EXPECT_EQ(tree.GetSteps()[2]->GetRunCommand(), "c");
}

TEST_F(GenericPluginTest, TheFirstMatchingStateAnswers) {
  const auto plugin = Load(std::string(kResources) + kDevices + kCreation + kWizards + kStates);
  ASSERT_NE(plugin, nullptr) << LogText();
  struct Case {
    FakeDevice::Values device;
    int kind;
    bool icon;
  };
  // Mode 1 gives the warning, kind 2, which names no icon. Mode 5 fails the first state and meets
  // the second, an error of kind 4 with icon I. Mode 0 meets neither, and the kind is 0.
  const Case cases[] = {{{{"mode", "1"}}, 2, false}, {{{"mode", "5"}}, 4, true}, {{{"mode", "0"}}, 0, false}};
  for (const Case& c : cases) {
    const FakeDevice device(c.device);
    // The kind starts at -1 and the description as stale, so a call that leaves its outputs alone
    // when no state matches would be noticed.
    int kind = -1;
    ui::Image small, large;
    std::string description = "stale";
    plugin->GetDeviceState("Disk", &device, kind, small, large, description);
    EXPECT_EQ(kind, c.kind) << c.device.begin()->second;
    EXPECT_EQ(!small.IsNull(), c.icon);
    // The description is checked only when no state matched; its translated text is tested below.
    EXPECT_TRUE(c.kind != 0 || description.empty());
  }
  const FakeDevice device(FakeDevice::Values{{"mode", "1"}});
  int kind = 0;
  ui::Image small, large;
  std::string description;
  plugin->SetLanguage("en-us");
  plugin->GetDeviceState("Disk", &device, kind, small, large, description);
  EXPECT_EQ(description, " * IDS_FIRST") << "the translated description";
  // Unlike FindDeviceInfo, the search for states minds the case. The kind still holds 2 from the
  // call above, so the 0 was written by this one.
  plugin->GetDeviceState("disk", &device, kind, small, large, description);
  EXPECT_EQ(kind, 0) << "the states are kept by the exact type";
}

TEST_F(GenericPluginTest, NewDevicesAreNamedAndTheirAddCommandFilled) {
  struct Case {
    std::vector<std::string> existing;
    const char* name;
  };
  // The new number is one above the highest found after the prefix. In disk10x the 10 counts
  // although a letter follows, which gives disk11. Disk5 has the wrong case, and diskette and disk
  // carry no digits, so the third row starts at 1. A long run of nines carries into a further
  // digit, and leading zeros are not kept: 007 leads to 8.
  const Case cases[] = {{{"disk", "disk2", "disk10x"}, "disk11"},
                        {{}, "disk1"},
                        {{"Disk5", "diskette", "disk"}, "disk1"},
                        {{"disk99999999999999999999"}, "disk100000000000000000000"},
                        {{"disk007", "disk\u0663"}, "disk8"}};  // only ASCII digits count
  for (const Case& c : cases) EXPECT_EQ(GenerateDeviceName("disk", c.existing), c.name);

  // Names a server may hold whose digits do not all fit: the new name is none of them.
  const std::vector<std::vector<std::string>> crowded = {
      {"disk9223372036854775799", "disk9223372036854775800"},
      {"disk99999999999999999999", "disk1000000000000000000"}};
  for (const std::vector<std::string>& existing : crowded) {
    const std::string name = GenerateDeviceName("disk", existing);
    // The exact name is left open; what counts is that it clashes with no existing one.
    EXPECT_EQ(std::count(existing.begin(), existing.end(), name), 0) << name;
  }

  std::set<std::string> ids;
  // Eight characters in all: four zeros, a digit from 0 to 7 and three upper-case hex digits. That
  // makes 8 times 4096, or 32768 possible ids.
  const std::regex form("0000[0-7][0-9A-F]{3}");
  for (int i = 0; i < 64; ++i) {
    const std::string id = NewDiskId();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    ids.insert(id);
  }
  // With 32768 possible ids, 64 draws may well repeat one, so the test asks for more than half to
  // differ and not for all 64.
  EXPECT_GT(ids.size(), 32u) << "ids of one moment differ";

  const auto plugin = Load(std::string(kResources) + kDevices + kCreation + kWizards);
  ASSERT_NE(plugin, nullptr) << LogText();
  WizardExecutionContext context;
  // The wizard's name is how the plug-in finds the device type: W leads to Disk, and the new name
  // is built on disk.
  context.SetParameterValue("RunWizardName", "W");
  std::string name, summary;
  ui::Image icon;
  plugin->PrepareNewDevice(&context, name, summary, icon);
  EXPECT_EQ(name, "disk1") << "no console: no devices to count";
  // The name goes to the context as well as to the output argument, and the add command below is
  // filled from the context.
  EXPECT_EQ(context.GetParameterValue("DeviceName"), "disk1");

  // The characters ]]> end a CDATA section, so a name that holds them breaks a command that puts
  // it into one unsplit.
  context.SetParameterValue("DeviceName", "a]]>b");
  // The children of params become parameters of the command under their own names, so size arrives
  // as 8, without its CDATA wrapping.
  context.SetParameterValue("GEN_PARAMS_XML", "<params><size><![CDATA[8]]></size></params>");
  LVCommandBuilder command("add");
  plugin->PrepareAddDeviceCommand(&context, command);
  EXPECT_EQ(command.GetParam("DeviceName"), "a]]>b");
  EXPECT_EQ(command.GetParam("size"), "8");
  // Nothing in the context holds a DiskID: the call makes one, in the same form as NewDiskId.
  EXPECT_TRUE(std::regex_match(command.GetParam("DiskID"), form));
}

// A text control with the display text a test gives it (a size shown with its unit).
class DisplayedTextControl : public TextTestControl {
 public:
  DisplayedTextControl(const WizardControlSettings& settings, std::string display)
      : TextTestControl(settings), display_(std::move(display)) {}
  // Returns a new object of this class. With the base's version a clone would lose display_ and
  // its own GetDisplayText.
  WizardPageControl* Clone() const override { return new DisplayedTextControl(*this); }
  // The text may be empty, as in most rows of the summary test; the summary then shows the
  // control's value.
  void GetDisplayText(std::string& text) const override { text = display_; }

 private:
  std::string display_;
};

// Parameter captions as they are written: the keys are the texts.
class CaptionsAsWritten : public ILanguageDataProvider {
 public:
  // The plug-in's own GetText would put its star before an unknown key, and the expected captions
  // would then need it too.
  std::string GetText(const std::string& key) const override { return key; }
};

class WizardLeftPartsSummary : public GenericPluginTest {};

// Seven parameters go in and three come out. A row is left out when it is local, has no caption,
// has no value or is not actual on this run.
TEST_F(WizardLeftPartsSummary, ANewDevicesSummaryListsTheParametersTheDeviceGets) {
  const auto plugin = Load(std::string(kResources) + kDevices + kCreation + kWizards);
  ASSERT_NE(plugin, nullptr) << LogText();
  struct Row {
    const char* name;
    const char* caption;
    const char* value;
    const char* display;
    bool local;
    bool actual;
  };
  // The size row shows display text winning over the value: 8 GB is printed, not 8589934592. In
  // the name row the display text is empty, so disk7 itself is printed.
  const Row rows[] = {
      {"size", "Size:", "8589934592", "8 GB", false, true},  // its display text, its ":" dropped
      {"name", "Name", "disk7", "", false, true},
      {"path", "Local path:", "C:\\images", "", true, true},  // local: not the device's
      {"uncaptioned", "", "v", "", false, true},
      {"empty", "Empty:", "", "", false, true},
      {"dormant", "Dormant:", "z", "", false, false},  // not actual on this run
      {"ratio", "Ratio::", "3", "", false, true},       // one ":" goes
  };
  WizardExecutionContext context;
  context.SetParameterValue("RunWizardName", "W");
  const CaptionsAsWritten captions;
  for (const Row& row : rows) {
    WizardControlSettings settings;
    settings.paramName = row.name;
    settings.paramCaption = row.caption;
    settings.isLocal = row.local;
    settings.actual = row.actual;
    SharedPtr<WizardPageControl> control(new DisplayedTextControl(settings, row.display));
    control->SetValue(row.value);
    // The caption is put through the language provider before the summary is made, and this
    // provider hands it back unchanged.
    control->Localize(&captions);
    context.GetGenericParameters().SetValue(row.name, SharedPtr<WizardContextParameter>(new WizardContextParameter(control)));
  }
  // The summary starts with old text to show that the call replaces it and does not append to it.
  std::string name, summary = "left from before";
  ui::Image icon;
  plugin->PrepareNewDevice(&context, name, summary, icon);
  // The rows keep the order in which they were set: sorting by name would put size last. Each ends
  // with a space and a CR LF pair, and Ratio:: keeps one of its two colons.
  EXPECT_EQ(summary, "Size : 8 GB \r\nName : disk7 \r\nRatio: : 3 \r\n");
}

TEST_F(GenericPluginTest, ValueFunctionsComputeFromTheDevice) {
  // A parameter's three texts are its name, the device property to read and a fixed text. The
  // fixed text serves as the value when no property is named, as with kb for sourceType.
  const auto function = [](const std::string& name, std::vector<PropertyFunctionParam> params) {
    return PropertyFunction{name, "", std::move(params)};
  };
  const FakeDevice device(FakeDevice::Values{{"low", "5000000"},
                                             {"kb", "2048"},
                                             {"high", "1"},
                                             {"empty", ""},
                                             {"t1", "90061"},
                                             {"t2", "61"},
                                             {"t3", "32227200"},
                                             {"mb", "3"},
                                             {"n", "41"}});
  // The unit is an index into the size units: here 2 stands for megabytes and 3 for gigabytes.
  const auto size = [](const char* number, int unit) { return std::string(number) + " " + SizeUnitText(unit, true); };
  struct Case {
    PropertyFunction function;
    std::string value;
  };
  // 5000000 / 1048576 is 4.77 megabytes, and a highPart of 1 adds 4294967296 bytes, or 4
  // gigabytes. An empty lowPart gives no text even with a highPart. 90061 seconds are one day, one
  // hour, one minute and one second, of which the two largest units show. 32227200 seconds are 373
  // days and show as one year, without the days left over.
  const Case cases[] = {
      {function("CalculateSizeInMB", {{"lowPart", "low", ""}}), size("4.77", 2)},
      {function("calculatesizeinmb", {{"lowPart", "kb", ""}, {"sourceType", "", "kb"}}), size("2", 2)},
      {function("CalculateSizeInMB", {{"lowPart", "empty", ""}, {"highPart", "high", ""}}), ""},
      {function("CalculateSizeInMB", {{"lowPart", "", "0"}, {"highPart", "high", ""}}), size("4", 3)},
      {function("CalculateSizeFromMB", {{"x", "mb", ""}}), size("3", 2)},
      {function("ConvertToShortTime", {{"x", "t1", ""}}), "1  * IDS_TIME_PRESENTATION_DAY 1  * IDS_TIME_PRESENTATION_HOUR "},
      {function("ConvertToShortTime", {{"x", "t2", ""}}), "1  * IDS_TIME_PRESENTATION_MINUTE 1  * IDS_TIME_PRESENTATION_SECOND"},
      {function("ConvertToShortTime", {{"x", "t3", ""}}), "1  * IDS_TIME_PRESENTATION_YEAR "},
      {function("ConvertToDateTime", {{"x", "empty", "IDS_NEVER"}}), " * IDS_NEVER"},
      {function("ConvertToDateTime", {{"x", "empty", ""}}), ""},
      {function("IncrementIntValue", {{"x", "n", ""}}), "42"},
      {function("AddSectorSizeUnits", {{"x", "n", ""}}), "41  * IDS_TYPE_PRESENTATION_BYTES"},
      {function("FormatCTime", {{"x", "n", ""}}), ""},  // its second param is missing
      {function("NoSuchFunction", {{"x", "n", ""}}), ""},
      {function("IncrementIntValue", {}), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluatePropertyFunction(&c.function, &device), c.value) << c.function.name;
  }
  // 41 seconds after the epoch fall on the last day of 1969 or the first of 1970, depending on the
  // local time zone, so the pattern takes both years.
  const PropertyFunction date = function("ConvertToDateTime", {{"x", "n", ""}});
  EXPECT_TRUE(std::regex_match(EvaluatePropertyFunction(&date, &device),
                               std::regex("19(69|70)-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")));
  // A null function gives an empty text instead of being dereferenced.
  EXPECT_EQ(EvaluatePropertyFunction(nullptr, &device), "");
}

// A stamp that cannot be turned into a date must give an empty text, not a date that has wrapped
// around.
TEST_F(GenericPluginTest, ServerTimesBeyondTheClockShowNoWrongDate) {
  for (const char* stamp : {"922337203686", "99999999999999", "-99999999999999", "9223372036854775807"}) {
    const FakeDevice device(FakeDevice::Values{{"t", stamp}});
    // IDS_NEVER is the text for an empty stamp. These stamps are not empty, so the expected result
    // is no text at all and not the translated fallback.
    const PropertyFunction date{"ConvertToDateTime", "", {{"x", "t", "IDS_NEVER"}}};
    // FormatCTime takes its format first and the stamp second, the reverse of what one might
    // expect from ConvertToDateTime.
    const PropertyFunction formatted{"FormatCTime", "", {{"x", "", "IDS_FORMAT"}, {"y", "t", ""}}};
    EXPECT_EQ(EvaluatePropertyFunction(&date, &device), "") << stamp;
    EXPECT_EQ(EvaluatePropertyFunction(&formatted, &device), "") << stamp;
  }
  const FakeDevice farOff(FakeDevice::Values{{"t", "32503680000"}});  // 3000-01-01 UTC
  const PropertyFunction date{"ConvertToDateTime", "", {{"x", "t", ""}}};
  // The limit must not cut off dates that are merely far away. The local time zone decides which
  // of the two days is shown.
  EXPECT_TRUE(std::regex_match(EvaluatePropertyFunction(&date, &farOff), std::regex("(2999-12-31|3000-01-01) .*")))
      << EvaluatePropertyFunction(&date, &farOff);
}

TEST_F(GenericPluginTest, HugeServerSizesKeepTheirValueAndUnit) {
  const FakeDevice device(FakeDevice::Values{{"max", "18446744073709551615"},
                                             {"over", "99999999999999999999"},
                                             {"mb16e", "17592186044416"},
                                             {"tb", "1048576"}});
  // Index 5 is petabytes, and larger sizes stay in that unit: 16384 is printed as it is.
  const auto petabytes = [](const char* number) { return std::string(number) + " " + SizeUnitText(5, true); };
  struct Case {
    PropertyFunction function;
    std::string value;
  };
  // 2^64 bytes are 2^14 petabytes, hence 16384. A number with too many digits, or a highPart added
  // to a full lowPart, stops at that value and does not wrap to a small one. 2^20 terabytes are
  // 1024 petabytes. From megabytes the result may go beyond 2^64 bytes: 2^64 megabytes are 2^34
  // petabytes, or 17179869184.
  const Case cases[] = {
      {{"CalculateSizeInMB", "", {{"lowPart", "max", ""}}}, petabytes("16384")},
      {{"CalculateSizeInMB", "", {{"lowPart", "over", ""}}}, petabytes("16384")},
      {{"CalculateSizeInMB", "", {{"lowPart", "tb", ""}, {"sourceType", "", "tb"}}}, petabytes("1024")},
      {{"CalculateSizeInMB", "", {{"lowPart", "max", ""}, {"highPart", "max", ""}}}, petabytes("16384")},
      {{"CalculateSizeFromMB", "", {{"x", "mb16e", ""}}}, petabytes("16384")},
      {{"CalculateSizeFromMB", "", {{"x", "max", ""}}}, petabytes("17179869184")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluatePropertyFunction(&c.function, &device), c.value)
        << c.function.name << " of " << device.GetParameter(c.function.params.front().GetSource());
  }
}

}  // namespace
