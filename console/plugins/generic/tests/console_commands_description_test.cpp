// The `commands` section of a description: its vocabulary passes the schema and a wrong value
// keeps the description out; the plug-in keeps its commands by name, translates them with its
// language and builds their configuration pages.
#include <gtest/gtest.h>

#include <string>

#include "console/controller/operations/console_command.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/generic/tests/description_files_test_base.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "platform/ui/testing/test_application.h"

namespace {

constexpr const char* kCommandsHead =
    "<?xml version='1.0'?><lumiVanePlugin name='T' version='1.5' uid='501' description='d'>"
    "<resources><icons><icon id='I' sourceLink='i.png' width='16' height='16'/></icons>"
    "</resources><devices/><deviceCreation/><wizards/><commands>";
constexpr const char* kCommandsTail = "</commands></lumiVanePlugin>";

constexpr const char* kResizeCommand = R"(
 <command name="resize" description="IDS_RESIZE" runMode="1">
  <validation>
   <if objectName="state" function="Equal" param1="Broken"><error message="E" description="D"/></if>
   <if objectName="mode" function="NotEqual" param1="x"><warning message="W" mode="YesOnly"/></if>
  </validation>
  <progress mode="1" progressStatusField="State" progressValueField="Percent"/>
  <confirmation message="IDS_SURE"/>
  <configuration><page titleID="T" name="size"><controls/></page></configuration>
  <initialize><serverOperation operation="getSrvOptionsParam"><params><param name="paramName" defaultValue="X"/></params></serverOperation></initialize>
  <execution>
   <serverOperation operation="resize" pluginName="ImageFile" errorMessage="E" statusField="State"
       countAttemptsOnError="3" pauseBetweenAttemptsOnError="500" commandForModuleID="Vorlanset">
    <host><authenticationType valueFrom="a"/><userName valueFrom="u"/><password valueFrom="p"/>
     <chapName valueFrom="cn"/><chapSecret valueFrom="cs"/><peerName valueFrom="pn"/>
     <peerSecret valueFrom="ps"/><mutualCHAP valueFrom="m"/><secureChannel valueFrom="s"/>
     <hostName valueFrom="h"/><port valueFrom="o"/><domain valueFrom="d"/></host>
    <params><param name="size" valueFrom="NewSize" defaultValue=""/></params>
    <result><onError/><contextParams><param name="Size" valueFrom="FileSize"/></contextParams></result>
   </serverOperation>
  </execution>
 </command>)";

class ConsoleCommandsDescriptionTest : public plugins_testing::DescriptionFilesTest {};

TEST_F(ConsoleCommandsDescriptionTest, TheWholeVocabularyPassesAndAWrongValueKeepsTheDescriptionOut) {
  EXPECT_NE(LoadFile("commands.plg", std::string(kCommandsHead) + kResizeCommand + kCommandsTail), nullptr) << LogText();
  struct Case {
    const char* from;
    const char* to;
  } wrongValues[] = {
      {R"(mode="YesOnly")", R"(mode="YesMaybe")"},
      {R"(<progress mode="1")", R"(<progress mode="3")"},
      {R"(function="NotEqual")", R"(function="Between")"},
      {R"(countAttemptsOnError="3")", R"(countAttemptsOnError="-1")"},
      {R"(<domain valueFrom="d"/>)", R"(<domain valueFrom="d"/><realm valueFrom="r"/>)"},
      {R"(<port valueFrom="o"/>)", ""},
      {R"(<command name="resize")", "<command"},
      {"<confirmation message=\"IDS_SURE\"/>", "<confirmation/>"},
      {"<execution>", "<execution><other/>"},
  };
  for (const Case& c : wrongValues) {
    std::string command = kResizeCommand;
    command.replace(command.find(c.from), std::string(c.from).size(), c.to);
    EXPECT_EQ(LoadFile("wrong.plg", std::string(kCommandsHead) + command + kCommandsTail), nullptr) << c.to;
  }
}

TEST_F(ConsoleCommandsDescriptionTest, ThePluginKeepsItsCommandsByNameTranslatedAndBuildsTheirPages) {
  ui::testing::TestApplication();
  Write("Localizations/Language_en-us.xml",
        "<?xml version='1.0'?><Language name='en-us' write='English'>"
        "<Phrase ID='IDS_RESIZE'>Resize the disk</Phrase><Phrase ID='IDS_SURE'>Resize it?</Phrase></Language>");
  const std::string second = R"(<command name="other"/>)";
  std::unique_ptr<GenericPlugin> plugin = LoadFile("commands.plg", std::string(kCommandsHead) + kResizeCommand + second + kCommandsTail);
  ASSERT_NE(plugin, nullptr) << LogText();
  plugin->SetLanguage("en-us");
  IConsoleCommand* command = plugin->GetConsoleCommand("resize");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(plugin->GetConsoleCommand("Resize"), nullptr) << "names compare exactly";
  EXPECT_NE(plugin->GetConsoleCommand("other"), nullptr);
  EXPECT_EQ(command->GetDescription(), "Resize the disk");
  EXPECT_EQ(command->GetConfirmationText(), "Resize it?");
  EXPECT_EQ(command->GetProgressMode(), 1);
  EXPECT_EQ(command->HasConfiguration(), 1);

  WizardExecutionContext context;
  WizardPagesRegistrator pages;
  EXPECT_EQ(plugin->AddCommandPages("resize", &context, &pages), 0);
  EXPECT_EQ(pages.GetPages().size(), 1u);
  WizardPagesRegistrator none;
  EXPECT_EQ(plugin->AddCommandPages("other", &context, &none), 0);
  EXPECT_TRUE(none.GetPages().empty());
}

}  // namespace
