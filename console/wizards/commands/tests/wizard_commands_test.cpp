// The commands of wizard descriptions as they are read, and the builder of one control command:
// parameters keep the place of their first name, command guards without a function hold
// nothing, and values and imported parameters reach the command whole, never spliced in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/commands/wizard_command_parameters_builder.h"
#include "console/wizards/commands/wizard_command_condition.h"
#include "console/wizards/commands/wizard_command_descriptor.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// A text that does not parse is recorded as a failure together with the text itself, but the
// document is still returned and the test goes on.
xml::XmlDocument Parse(const std::string& text) {
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(text)) << text;
  return document;
}

// The command element's children as name=text, in order.
std::vector<std::string> Children(const std::string& commandText) {
  // The command is parsed again rather than compared as a string, so each use also checks that the
  // built text is well-formed.
  xml::XmlDocument document = Parse(commandText);
  std::vector<std::string> children;
  const xml::XmlNodeList nodes = document.GetRoot().GetChildNodes();
  for (int i = 0; i < nodes.GetCount(); ++i) {
    const xml::XmlElement child = nodes.GetItem(i);
    if (child.IsValid()) children.push_back(child.GetName() + "=" + child.GetText());
  }
  return children;
}

TEST(WizardCommandDescriptorTest, ARepeatedParameterKeepsTheFirstPlaceWithTheLastValue) {
  // The entries arrive as size, device, a nameless one, then size again. The last takes over index
  // 0, device stays at index 1 and the nameless one takes no place, which gives a count of 2.
  xml::XmlDocument document = Parse(
      R"(<command name="cmdResize" description="IDS_RESIZE"><params>)"
      R"(<param name="size" valueFrom="NewSize"/><param name="device" valueFrom="DeviceName"/>)"
      R"(<param valueFrom="Nameless"/><param name="size" defaultValue="64"/></params>)"
      R"(<params><param name="ignored"/></params></command>)");
  WizardCommandDescriptor command;
  ASSERT_TRUE(command.Load(document.GetRoot()));
  EXPECT_TRUE(command.HasName());
  EXPECT_EQ(command.GetName(), "cmdResize");
  const WizardCommandDescriptor::Parameters& parameters = *command.GetParameters();
  ASSERT_EQ(parameters.GetCount(), 2) << "the nameless one is dropped, only the first params read";
  EXPECT_EQ(parameters.GetNameAt(0), "size");
  EXPECT_EQ(parameters.GetNameAt(1), "device");
  // An empty source shows that the whole entry was replaced: merging the two would have kept
  // "NewSize" next to the constant 64.
  EXPECT_EQ(parameters.GetValueAt(0)->GetValueFrom(), "") << "the second size replaced the first";
  EXPECT_EQ(parameters.GetValueAt(0)->GetConstantText(), "64");
  EXPECT_EQ(command.GetParameters().Get(), command.GetParameters().Get()) << "shared, not copied";
}

TEST(WizardCommandConditionTest, GuardsWithoutAFunctionOrCommandsWithoutANameHoldNoCommand) {
  // In the first row the guard has no function, so neither of its commands is kept. In the second,
  // a and b count because child names ignore case, while the run element and the nameless command
  // do not, which gives 2. The rows with empty set stay valid even when they hold no command.
  struct Case {
    const char* xml;
    bool empty;  // a command element directly in the section
    int commands;
    bool valid;
  } cases[] = {
      {R"(<if objectName="Mode"><command name="a"/><command name="b"/></if>)", false, 0, false},
      {R"(<if objectName="Mode" function="Equal" param1="x"><command name="a"/><COMMAND name="b"/>)"
       R"(<run name="c"/><command/></if>)",
       false, 2, true},
      {R"(<command description="nameless"/>)", true, 0, true},
      {R"(<command name="cmdSnap"/>)", true, 1, true},
      {R"(<run name="cmdSnap"/>)", true, 0, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.xml);
    xml::XmlDocument document = Parse(test.xml);
    // The empty variant is loaded from the command element itself, the other one from the element
    // that encloses the commands.
    SharedPtr<WizardCommandCondition> condition(test.empty ? new WizardCommandConditionEmpty()
                                                           : new WizardCommandCondition());
    condition->Load(document.GetRoot());
    EXPECT_EQ(condition->GetKind(), WizardCondition::kWizardCommandCondition);
    EXPECT_EQ(condition->IsValid(), test.valid);
    EXPECT_EQ(condition->GetCommandCount(), test.commands);
    // The count is the first index out of range, so this also covers index 0 of a condition
    // without commands.
    EXPECT_EQ(condition->GetCommand(test.commands).Get(), nullptr) << "past the count";
    if (test.empty) {
      // Evaluated without a context, because a bare command has no guard that would need one.
      EXPECT_TRUE(condition->Evaluate(nullptr));
    }
  }
}

TEST(WizardCommandParametersBuilderTest, ImportsParsedChildrenInOrderAndNothingThatDoesNotParse) {
  WizardCommandParametersBuilder builder("control", "");
  // Added before the imports, to show that the broken ones leave it in place and that the good one
  // appends after it.
  builder.AddParameter("first", "1");
  // The list has plain text, two root elements, an attempt to close the command and open another,
  // an unclosed child and an empty string. None of them is a well-formed document, so each must
  // add nothing.
  for (const char* broken : {"not xml", "<a>1</a><b>2</b>", "</cmd><cmd name=\"remove\">",
                             "<params><x>unclosed</params>", ""}) {
    builder.ImportParameters(broken);
  }
  // A CDATA section cannot contain its own end mark, so the text is split over two: "2 ]]" and ">
  // 3" join to "2 ]]> 3". The empty c element is kept with an empty value, and the params wrapper
  // itself is not copied.
  builder.ImportParameters("<params><a>1</a><b><![CDATA[2 ]]]]><![CDATA[> 3]]></b><c/></params>");
  const std::vector<std::string> expected = {"first=1", "a=1", "b=2 ]]> 3", "c="};
  EXPECT_EQ(Children(builder.GetCommandText()), expected);

  xml::XmlDocument document = Parse(builder.GetCommandText());
  EXPECT_EQ(document.GetRoot().GetName(), "cmd");
  EXPECT_EQ(document.GetRoot().GetAttribute("name", ""), "control");
  EXPECT_FALSE(document.GetRoot().HasAttribute("moduleid")) << "an empty module id sets none";
  std::string name;
  builder.GetCommandName(name);
  EXPECT_EQ(name, "control");
}

TEST(WizardCommandParametersBuilderTest, ImportedParametersNeverReadAFileOrExpandEntities) {
  WizardCommandParametersBuilder builder("control");
  builder.ImportParameters(
      "<!DOCTYPE p [<!ENTITY secret SYSTEM \"file:///etc/passwd\"><!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
      "<p><file>&secret;</file><many>&c;</many></p>");
  const std::string text = builder.GetCommandText();
  // Finding "root:" would mean that the content of the file named by the external entity had
  // reached the command.
  EXPECT_EQ(text.find("root:"), std::string::npos) << text;
  EXPECT_LT(text.size(), 2000u) << "no entity expanded into the command";
}

TEST(WizardCommandParametersBuilderTest, AValueWithQuotesMarkupOrACdataEndReachesTheCommandWhole) {
  // The value has both kinds of quotes, markup, a CDATA end and a closing cmd tag. Pasted in
  // unescaped it would end the command early, so the exact comparison below fails on any loss or
  // splice.
  const std::string hostile = R"(a "quoted" 'value' <b>not markup</b> ]]> </cmd><cmd name="x">)";
  WizardCommandParametersBuilder builder("add", "Vorlanset");
  builder.AddParameter("DeviceName", hostile);
  // An element name cannot contain spaces, so this parameter is dropped and the rest of the
  // command is still built.
  builder.AddParameter("not a name", "left out");
  // The explicit length keeps the zero byte; without it the string would end at "a" and be an
  // ordinary value. XML has no way to carry that byte, so the parameter is expected to be missing.
  builder.AddParameter("Nul", std::string("a\0b", 3));
  builder.AddParameter("Size", "64");
  const std::vector<std::string> expected = {"DeviceName=" + hostile, "Size=64"};
  EXPECT_EQ(Children(builder.GetCommandText()), expected);
  EXPECT_EQ(Parse(builder.GetCommandText()).GetRoot().GetAttribute("moduleid", ""), "Vorlanset");
}

// A value typed into a wizard can hold what XML 1.0 cannot carry; the command must stay readable
// for the server, so such a value is left out and the others go.
TEST(WizardCommandParametersBuilderTest, AValueXmlCannotCarryIsLeftOutAndTheCommandStaysReadable) {
  WizardCommandParametersBuilder builder("add");
  // Tab is one of the few control characters XML 1.0 allows, so this value must survive where the
  // next three do not.
  builder.AddParameter("Tab", "a\tb");
  // The literal is split because a hex escape takes every hex digit after it: written in one
  // piece, the b would be read as part of the escape.
  builder.AddParameter("Control", "a\x01" "b");
  // The bytes 0xff and 0xfe never occur in valid UTF-8.
  builder.AddParameter("NoUtf8", "a\xff\xfe" "b");
  builder.AddParameter("Escape", "\x1b[31m");
  builder.AddParameter("Size", "64");
  const std::vector<std::string> expected = {"Tab=a\tb", "Size=64"};
  EXPECT_EQ(Children(builder.GetCommandText()), expected);
}

}  // namespace
