// Descriptions an outsider could write: broken, huge, deeply nested, with unknown elements,
// entities and broken expressions. None may crash or hang the loader; a rejected one is logged
// with its reason, its line and its file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "console/plugins/generic/device_creation_description.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/generic/tests/description_files_test_base.h"
#include "console/plugins/loader/plugin_descriptions.h"
#include "console/plugins/testing/fake_device.h"
#include "console/services/log_manager.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/os/resources.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/images/image.h"

namespace {

namespace fs = std::filesystem;
using plugins_testing::FakeDevice;

// Loads descriptions that are damaged, oversized or deeply nested, and checks for each whether it
// is refused, with a log record, or loaded with harmless answers. Root and the small text builders
// make the inputs, and the fixture's Load passes them on unchanged, so a case can also spoil the
// root element itself. Two tests go round that path: one opens special files by name, the other
// gives a parsed document to the reader without the schema. Several cases have no expectation
// beyond returning at all, so a failure there can show as a hang or a crash.
constexpr const char* kRequired =
    "<resources><icons><icon id='I' sourceLink='i.png' width='16' height='16'/></icons></resources>"
    "<devices/><deviceCreation/><wizards/>";

std::string Root(const std::string& body) {
  return "<?xml version='1.0'?><lumiVanePlugin name='H' version='1' uid='600' description='d'>" + body +
         "</lumiVanePlugin>";
}

// The whole length is reserved first, so that thousands of pieces are added without moving the
// text again and again.
std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Each step opens inside the one before, and all are closed at the end, so s0 is the outermost.
// The tests below use both sides of the depth limit: 200 levels load and 400 are refused.
std::string NestedSteps(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<stepSpecification id='s" + std::to_string(i) + "' labelID='L' descriptionID='D'>";
    close += "</stepSpecification>";
  }
  return "<resources><icons><icon id='I' sourceLink='' width='0' height='0'/></icons></resources>"
         "<devices/><wizards/><deviceCreation>" + open + close + "</deviceCreation>";
}

class HostileDescriptionsTest : public plugins_testing::DescriptionFilesTest {
 protected:
  std::unique_ptr<GenericPlugin> Load(const std::string& name, const std::string& text) {
    return LoadFile(name, text);
  }
};

TEST_F(HostileDescriptionsTest, RejectedDescriptionsAreLoggedWithTheirFile) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;  // a piece of the logged reason
  };
  // An empty reason is found in any text, so those rows check only that the file was logged. The
  // garbage row passes its length because the bytes include zeros, at which a C string would end.
  // In the laughs row each entity holds ten of the one before: ten letters in a grow to a thousand
  // million in i.
  const Case cases[] = {
      {"empty.plg", "", ""},
      {"garbage.plg", std::string("\x89PNG\r\n\x1a\n\0\0\xff", 12), ""},
      {"unclosed.plg", "<lumiVanePlugin name='H' version='1' uid='600' description='d'><resources>", ""},
      {"unknown_element.plg", Root(std::string(kRequired) + "<surprise/>"), "surprise"},
      {"unknown_in_section.plg",
       Root("<resources><icons><icon id='I' sourceLink='' width='0' height='0'/></icons><extra/></resources>"
            "<devices/><deviceCreation/><wizards/>"),
       "extra"},
      {"twice.plg", Root(std::string(kRequired) + "<devices/>"), "devices"},
      {"no_devices.plg", Root("<resources><icons><icon id='I' sourceLink='' width='0' height='0'/>"
                              "</icons></resources><deviceCreation/><wizards/>"),
       "devices"},
      {"bad_uid.plg", "<lumiVanePlugin name='H' version='1' uid='70000' description='d'>" +
                          std::string(kRequired) + "</lumiVanePlugin>",
       "uid"},
      {"too_deep.plg", Root(NestedSteps(400)), ""},
      {"too_big.plg", Root(std::string(kRequired) + "<!--" + std::string(9u << 20, 'x') + "-->"), "bytes"},
      {"crowded.plg", Root("<resources><icons><icon id='I' sourceLink='' width='0' height='0' " +
                           [] {
                             // The names run from a0 to a599, all different, because a repeated
                             // attribute would be an XML error of its own and hide the limit on
                             // their number.
                             std::string attributes;
                             for (int i = 0; i < 600; ++i) attributes += "a" + std::to_string(i) + "='x' ";
                             return attributes;
                           }() + "/></icons></resources><devices/><deviceCreation/><wizards/>"),
       "attributes"},
      {"not_utf8.plg", Root(std::string(kRequired) + "<!-- \xff\xfe -->"), ""},
      {"laughs.plg",
       "<?xml version='1.0'?><!DOCTYPE lumiVanePlugin [<!ENTITY a 'aaaaaaaaaa'>"
       "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
       "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'><!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>"
       "<!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'><!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>"
       "<!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'><!ENTITY i '&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;'>]>"
       "<lumiVanePlugin name='&i;' version='1' uid='600' description='d'>" + std::string(kRequired) +
           "</lumiVanePlugin>",
       ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.name, c.text), nullptr) << c.name;
  const std::string log = LogText();
  for (const Case& c : cases) {
    const std::string line = std::string("file=") + Folder() + c.name;
    // This line of the log closes the record of one case, so it is the anchor from which the
    // reason is looked up.
    const std::size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << c.name << "\n" << log.substr(0, 4000);
    // Searching backwards from the file's line finds the nearest failure before it, which belongs
    // to this case. A search from the start would find the first case's reason every time.
    const std::size_t start = log.rfind("Load plugin was FAILED! Reason=", at);
    ASSERT_NE(start, std::string::npos) << c.name;
    // Only the text between the two positions is searched, so a reason logged for another file
    // cannot satisfy this case.
    EXPECT_NE(log.substr(start, at - start).find(c.reason), std::string::npos) << log.substr(start, at - start + 200);
  }
}

// Files that never end or never open (a FIFO with no writer, a device) would hold the console's
// start for ever: they are no description and no language file.
TEST_F(HostileDescriptionsTest, FilesThatAreNoRegularFileAreRefusedWithoutWaiting) {
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // so here.
  ASSERT_EQ(mkfifo((Folder() + "fifo.plg").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Folder() + "zero.plg");
  for (const char* name : {"fifo.plg", "zero.plg"}) {
    // The loader is called by name because the file is already there and must not be written as
    // text. The unique_ptr frees the plug-in should one be returned after all.
    EXPECT_EQ(std::unique_ptr<GenericPlugin>(LoadPluginFromXmlFile(Folder(), name, &schema_)), nullptr) << name;
  }
  fs::create_directories(Folder() + "Localizations");
  // The same two kinds of file now stand where language files are looked for; there they may be
  // skipped but must not stop the description beside them.
  ASSERT_EQ(mkfifo((Folder() + "Localizations/Language_en-us.xml").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Folder() + "Localizations/Language_de-de.xml");
  EXPECT_NE(Load("ok.plg", Root(kRequired)), nullptr) << "the description loads without its language files";
  const std::string log = LogText();
  EXPECT_NE(log.find("not a regular file"), std::string::npos) << log;
  EXPECT_NE(log.find("fifo.plg"), std::string::npos) << log;
}

TEST_F(HostileDescriptionsTest, ExternalEntitiesAreNeverRead) {
  // The temporary stream is closed at the end of this statement, so the secret is on disk before
  // the description that points to it is loaded.
  std::ofstream(folder_.path() + "/secret.txt") << "the secret";
  const auto plugin = Load(
      "entity.plg",
      "<?xml version='1.0'?><!DOCTYPE lumiVanePlugin [<!ENTITY secret SYSTEM 'file://" + folder_.path() +
          "/secret.txt'>]><lumiVanePlugin name='&secret;' version='1' uid='600' description='d'>" +
          kRequired + "</lumiVanePlugin>");
  // Both outcomes are accepted, a refusal or a plug-in, as long as the name does not hold the
  // file's content.
  if (plugin != nullptr) {
    EXPECT_EQ(plugin->GetName().find("the secret"), std::string::npos) << plugin->GetName();
  }
  // The log is searched as well, since an error message could quote the expanded text.
  EXPECT_EQ(LogText().find("the secret"), std::string::npos);
}

TEST_F(HostileDescriptionsTest, HugeButValidDescriptionsLoadAndDeepGroupsRegister) {
  // One mebibyte of letters, well below the 9 MiB at which the case above is refused for its size.
  const std::string type(1u << 20, 'T');
  // The icon's width and height are the largest unsigned 32-bit number and its path is 5000
  // slashes. Loading accepts both; only GetIcon has to cope with them, and it finds no file.
  const auto big = Load("big.plg",
                        Root("<resources><icons><icon id='I' sourceLink='" + std::string(5000, '/') +
                             "' width='4294967295' height='4294967295'/></icons></resources><devices>"
                             "<device deviceType='" + type + "' typeCaption='c' description='d' smallIconID='I' "
                             "smallIconError='I' smallIconWarning='I' smallIconNonAttached='I' largeIconID='I' "
                             "moduleID='1' deviceGroup='255'/></devices><deviceCreation/><wizards/>"));
  ASSERT_NE(big, nullptr) << LogText().substr(0, 2000);
  // The length is compared to show that the type was not cut on its way through the reader.
  EXPECT_EQ(big->GetDeviceInfos()[0]->deviceType.size(), type.size());
  EXPECT_TRUE(big->GetIcon("I").IsNull()) << "no such file";

  const auto deep = Load("deep.plg", Root(NestedSteps(200)));
  ASSERT_NE(deep, nullptr) << LogText().substr(0, 2000);
  DeviceCreationSpecification tree;
  // Group 11 takes any device, so the tree stays empty because no step names a wizard. The walk
  // has to go down all 200 levels to learn that.
  deep->RegisterCreationSteps(11, &tree, true);
  EXPECT_TRUE(tree.GetSteps().empty()) << "a group without wizard steps fits no group";

  // The 20000 icons share one id, so repeated ids are no ground for refusal.
  const auto many = Load("many.plg", Root(std::string("<resources><icons>") +
                                          Repeat("<icon id='I' sourceLink='i.png' width='1' height='1'/>", 20000) +
                                          "</icons></resources><devices/><deviceCreation/><wizards/>"));
  EXPECT_NE(many, nullptr);
}

TEST_F(HostileDescriptionsTest, BrokenExpressionsNeverCrashEvaluation) {
  // The reader alone, as a description read without the schema reaches it.
  xml::XmlDocument document;
  document.Create();
  // The XML is well formed, so what is broken are the expressions inside the attributes: opened
  // and not closed, closed at once, nested, or without the attributes they need.
  ASSERT_TRUE(document.LoadXml(
      "<lumiVanePlugin><deviceStates>"
      "<state name='a' deviceType='D' type='1'><conditions>"
      "<deviceProperty name='[^unterminated' function='Equal' param1='[%key'/>"
      "<deviceProperty name='[^^][^a^' function='Contain' param1='[#x?y#]'/>"
      "<deviceProperty name='[^[^[^x^]^]^]' function='ContainNoCase' param1='[=Missing(=]'/>"
      "<function name='[^x^]' param1='[^' param2='^]'/>"
      "<complexConditions><complexConditions><deviceProperty name='x' function='Equal'/>"
      "</complexConditions></complexConditions>"
      "</conditions></state><state name='b' deviceType='D' type='2'><conditions>"
      "<deviceProperty name='a' function='Equal' param1='1'/></conditions></state></deviceStates>"
      "<propertiesViews><devicePropertiesView deviceType='D'><propertiesContainer type='List'>"
      "<property name='p' caption='c'><complexConditions><condition propertyName='[^' function='Equal' "
      "param1='^]'/></complexConditions><value><function name='CalculateSizeInMB'><params>"
      "<param name='lowPart'>99999999999999999999999</param><param name='highPart'>-5</param>"
      "<param name='sourceType'>tb</param></params></function></value></property>"
      "</propertiesContainer></devicePropertiesView>text<!-- c --><devicePropertiesView/></propertiesViews>"
      "<contextMenu><menu><menuItem caption='x'><disableIf propertyName='[^a^]' function='Equal'/>"
      "<subMenuItem caption='[^'/></menuItem></menu></contextMenu>"
      "</lumiVanePlugin>"));
  GenericPlugin plugin;
  plugin.LoadDescription(document.GetRoot(), Folder(), nullptr);
  // The value of x is an expression that names x again, so an evaluation that kept expanding its
  // own results would not end. Property a is what the second state tests.
  const FakeDevice device(FakeDevice::Values{{"[^unterminated", ""}, {"x", "[^x^]"}, {"a", "1"}});
  int kind = -1;
  ui::Image small, large;
  std::string description;
  plugin.GetDeviceState("D", &device, kind, small, large, description);
  // State a has type 1 and state b type 2, so a 1 here would mean that a broken condition was
  // taken as met.
  EXPECT_EQ(kind, 2) << "no broken condition holds; the next state's does";
  // The four are the filled view, the loose text, the comment and the empty view element.
  EXPECT_EQ(plugin.GetViews().size(), 4u) << "every child node of the views makes a view";
  // No result is checked: the call has to get through the texts of these odd views and menus and
  // return.
  plugin.SetLanguage("en-us");
}

}  // namespace

