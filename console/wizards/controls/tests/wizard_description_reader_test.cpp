// A wizard's own description: its names, the commands of its three command sections, the
// validators before a device is added and its pages, and the one log line of a broken one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "console/services/log_manager.h"
#include "console/wizards/commands/wizard_command_condition.h"
#include "console/wizards/commands/wizard_command_descriptor.h"
#include "console/wizards/controls/tests/control_support.h"
#include "console/wizards/description/wizard_descriptor.h"
#include "console/wizards/controls/wizard_control_label.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "foundation/xml/node_list.h"
#include "platform/os/tests/temp_folder.h"

namespace {

// A control whose reading fails as a broken element of the class library would.
class BrokenControl : public TextTestControl {
 public:
  // Throws where a real control would return a result, so the tests below can show that
  // WizardDescriptor::Load turns an exception from deep inside a page into a plain false.
  bool Load(const xml::XmlElement&) override { throw std::runtime_error("the element is broken"); }
};

// An entry can hold several commands or none. One without commands leaves no trace in this text,
// which is why the number of entries has to be checked apart from the names. A space follows each
// name, so expected texts end in one.
std::string CommandNames(const WizardDescriptor::Commands& commands) {
  std::string names;
  for (const auto& command : commands) {
    for (int i = 0; i < command->GetCommandCount(); ++i) {
      names.append(command->GetCommand(i)->GetName()).append(" ");
    }
  }
  return names;
}

// A page without a name still adds its space, so the number of spaces gives the number of pages.
std::string PageNames(const WizardDescriptor& wizard) {
  std::string names;
  for (const auto& page : wizard.GetPages()) names.append(page->GetName()).append(" ");
  return names;
}

TEST(WizardDescriptionReaderTest, ReadsCommandsValidatorsAndThePagesThatLoad) {
  xml::XmlDocument document = ParseXml(R"(
    <wizard name="addTarget" deviceType="Image File" defaultHelpID="add.htm">
      <onWizardBeforeAddDevice>
        <execute>
          <if objectName="Mode" function="Equal" param1="new"><command name="cmdPrepare"/></if>
          <command name="cmdCheck"/><run name="cmdSkipped"/><command/>
          <if objectName="Mode"><command name="cmdUnguarded"/></if>
        </execute>
      </onWizardBeforeAddDevice>
      <onWizardRollBack><command name="cmdUndo"/></onWizardRollBack>
      <onWizardFinished><command name="cmdCreateTarget"/><command name="cmdRefresh"/></onWizardFinished>
      <page name="first"/><!-- a comment --><page name="second"/><page/>
    </wizard>)");
  WizardDescriptor wizard;
  ASSERT_TRUE(wizard.Load(document.GetRoot()));
  EXPECT_TRUE(wizard.IsLoaded());
  EXPECT_EQ(wizard.GetName() + "|" + wizard.GetDeviceType() + "|" + wizard.GetDefaultHelpID(),
            "addTarget|Image File|add.htm");
  // The guarded command is listed although no object "Mode" exists here: reading only collects
  // commands, and the condition is not applied to them.
  EXPECT_EQ(CommandNames(wizard.GetBeforeAddCommands()), "cmdPrepare cmdCheck ")
      << "if and command only; a guard without a function is left out";
  // The three are the guarded cmdPrepare, cmdCheck and the nameless command. The last one reports
  // a command count of 0; with a count of 1 and an empty name, the text above would end in two
  // spaces.
  EXPECT_EQ(wizard.GetBeforeAddCommands().size(), 3u) << "a nameless command is an empty entry";
  EXPECT_EQ(CommandNames(wizard.GetRollBackCommands()), "cmdUndo ");
  EXPECT_EQ(CommandNames(wizard.GetFinishedCommands()), "cmdCreateTarget cmdRefresh ");
  // Two spaces at the end: one closes "second", the other belongs to the nameless third page. The
  // XML comment between the pages adds nothing.
  EXPECT_EQ(PageNames(wizard), "first second  ") << "every page element that loads";

  xml::XmlDocument validators = ParseXml(R"(<wizard><onWizardBeforeAddDevice><validators>
      <validator type="x"/><validator type="y"/></validators></onWizardBeforeAddDevice></wizard>)");
  // Load and IsLoaded answer different questions: the first says that the element could be read,
  // the second also asks for a name.
  WizardDescriptor unnamed;
  EXPECT_TRUE(unnamed.Load(validators.GetRoot()));
  EXPECT_FALSE(unnamed.IsLoaded()) << "loaded, but a wizard without a name is of no use";
  EXPECT_EQ(unnamed.GetBeforeAddValidators()->size(), 2u) << "read without an execute sibling";
  // The same object is loaded again on purpose. Its first element had no pages, so the three
  // counted next come from this one.
  ASSERT_TRUE(unnamed.Load(document.GetRoot()));
  EXPECT_EQ(unnamed.GetPages().size(), 3u) << "a second element appends";
}

// Two wizards that name one page set show the very same page descriptors, each in the place
// where the wizard names it; a wizard naming a set the description lacks does not load.
TEST(WizardDescriptionReaderTest, WizardsNamingASharedPageSetHoldItsPagesInPlace) {
  xml::XmlDocument document = ParseXml(R"(<wizards>
      <sharedPages name="login"><page name="server"/><page name="channels"/></sharedPages>
      <sharedPages><page name="nameless"/></sharedPages>
      <sharedPages name="end"><page name="stale"/></sharedPages>
      <sharedPages name="end"><page name="done"/></sharedPages>
      <wizard name="create"><pages use="login"/><page name="storage"/><pages use="end"/></wizard>
      <wizard name="extend"><page name="intro"/><pages use="login"/><pages use="login"/></wizard>
      <wizard name="broken"><page name="first"/><pages use="absent"/><page name="after"/></wizard>
    </wizards>)");
  WizardDescriptor::SharedPages shared;
  // The sets are read before the wizards, because Load resolves each "use" against the map it is
  // given.
  WizardDescriptor::LoadSharedPages(document.GetRoot(), shared);
  // Four sets make two entries, "login" and "end": the nameless one is dropped and the two called
  // "end" share one key.
  ASSERT_EQ(shared.size(), 2u) << "a set without a name is left out";
  // Items follow document order: 0 is "create", 1 is "extend", 2 is "broken".
  const xml::XmlNodeList wizards = document.GetRoot().GetChildren("wizard");
  WizardDescriptor create, extend, broken;
  ASSERT_TRUE(create.Load(wizards.GetItem(0), shared));
  ASSERT_TRUE(extend.Load(wizards.GetItem(1), shared));
  EXPECT_EQ(PageNames(create), "server channels storage done ") << "a later set of a name replaces the earlier";
  EXPECT_EQ(PageNames(extend), "intro server channels server channels ");
  // In "create" the page "server" is at 0; in "extend" it is at 1, after "intro". Comparing the
  // pointers shows sharing, which equal names would not.
  EXPECT_EQ(create.GetPages()[0].Get(), extend.GetPages()[1].Get()) << "one definition, not a copy";
  // "extend" uses the login set twice, as pages 1 to 2 and 3 to 4, so its page 4 is "channels"
  // again, the same object as page 1 of "create".
  EXPECT_EQ(create.GetPages()[1].Get(), extend.GetPages()[4].Get());

  os::testing::TempFolder logs;
  GetLogManager().Open("lvconsolelog.shared.log", logs.path() + "/", false);
  EXPECT_FALSE(broken.Load(wizards.GetItem(2), shared));
  EXPECT_FALSE(broken.IsLoaded());
  WizardDescriptor alone;
  // This very element loaded above with the sets passed in, so the refusal comes from their
  // absence alone.
  EXPECT_FALSE(alone.Load(wizards.GetItem(0))) << "without the sets, naming one is an error";
  // The log is released before its file is read back, so that the text holds what was logged.
  ReleaseLogManager();
  std::ifstream in(logs.path() + "/lvconsolelog.shared.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Failed to load wizard broken. No shared pages named 'absent'."), std::string::npos)
      << text.str();
}

TEST(WizardDescriptionReaderTest, ABrokenPageStopsTheReadingWithOneLogLineNamingTheWizard) {
  os::testing::TempFolder logs;
  GetLogManager().Open("lvconsolelog.reader.log", logs.path() + "/", false);
  // Replaces the process-wide factory of "label". This has to precede Load, which creates the
  // controls while it reads the pages.
  ASSERT_TRUE(RegisterWizardControl("label", [] { return new BrokenControl(); }));
  // The factory is the process's: the tests after this one get their labels back.
  struct LabelsBack {
    // A destructor restores the factory on whatever way the test is left, also when an exception
    // escapes from Load.
    ~LabelsBack() { RegisterWizardControl("label", [] { return new WizardControlLabel(); }); }
  } labelsBack;
  // The broken page stands between two good ones, so the result shows both what is kept and where
  // the reading ends.
  xml::XmlDocument document = ParseXml(R"(<wizard name="broken">
      <page name="before"/><page name="bad"><controls><label/></controls></page><page name="after"/>
    </wizard>)");
  WizardDescriptor wizard;
  EXPECT_FALSE(wizard.Load(document.GetRoot()));
  EXPECT_FALSE(wizard.IsLoaded());
  // "bad" is not added although its own name could be read, and "after" is not reached.
  EXPECT_EQ(PageNames(wizard), "before ") << "what was read before the error stays";
  ReleaseLogManager();
  std::ifstream in(logs.path() + "/lvconsolelog.reader.log");
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  const std::string line = "Failed to load wizard broken. the element is broken";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // The first and the last occurrence coincide only if there is one. They would also be equal for
  // a missing line, so the check before this one is needed too.
  EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once";
}

}  // namespace
