// The parts of a console command read from its description and checked against a context: the
// defaults, what is dropped, how validation fires and how an operation's command is built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/commands/command_execution.h"
#include "console/controller/commands/command_validation.h"
#include "console/controller/commands/console_command.h"
#include "console/controller/commands/context/console_command_context.h"
#include "console/controller/commands/context/console_command_result.h"
#include "console/controller/commands/run_command_block.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/messages.h"

namespace {


// A command read from the text of its element.
class ReadCommand {
 public:
  explicit ReadCommand(const std::string& xml) {
    document_.Create();
    EXPECT_TRUE(document_.LoadXml(xml)) << xml;
    command.Load(document_.GetRoot());
  }
  ConsoleCommand command;

 private:
  xml::XmlDocument document_;
};

std::string CommandWith(const std::string& attributes, const std::string& parts) {
  return std::string("<command name=\"cmd\" ").append(attributes).append(">").append(parts).append("</command>");
}

class CommandDescriptorsTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::TestApplication(); }
  // The warnings' pop-ups go with the notification manager, before the application.
  static void TearDownTestSuite() { DestroyNotificationManager(); }
};

TEST_F(CommandDescriptorsTest, TheCommandsAttributesAndPartsKeepTheirDefaultsAndDropWhatIsUnusable) {
  struct Case {
    const char* what;
    std::string xml;
    bool valid;
    int runMode;
    int progressMode;
    std::string confirmation;
  } cases[] = {
      {"no name", "<command runMode=\"1\"/>", false, 1, 0, ""},
      {"only a name", CommandWith("", ""), true, 1, 0, ""},
      {"run mode 0", CommandWith("runMode=\"0\"", ""), true, 0, 0, ""},
      {"run mode empty", CommandWith("runMode=\"\"", ""), true, 0, 0, ""},
      {"run mode not a number", CommandWith("runMode=\"often\"", ""), true, 0, 0, ""},
      {"progress without a value field",
       CommandWith("", "<progress mode=\"1\" progressStatusField=\"State\"/>"), true, 1, 0, ""},
      {"progress mode 0 with both fields",
       CommandWith("", "<progress mode=\"0\" progressStatusField=\"S\" progressValueField=\"V\"/>"),
       true, 1, 0, ""},
      {"progress mode 1 with both fields",
       CommandWith("", "<progress mode=\"1\" progressStatusField=\"S\" progressValueField=\"V\"/>"),
       true, 1, 1, ""},
      {"progress without a mode",
       CommandWith("", "<progress progressStatusField=\"S\" progressValueField=\"V\"/>"), true, 1, 2, ""},
      {"a confirmation", CommandWith("", "<confirmation message=\"Sure?\"/>"), true, 1, 0, "Sure?"},
      {"an empty confirmation", CommandWith("", "<confirmation message=\"\"/>"), true, 1, 0, ""},
      {"a part named in another case", CommandWith("", "<Confirmation message=\"Sure?\"/>"), true, 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadCommand read(c.xml);
    EXPECT_EQ(read.command.IsValid(), c.valid);
    EXPECT_EQ(read.command.GetRunMode(), c.runMode);
    EXPECT_EQ(read.command.GetProgressMode(), c.progressMode);
    EXPECT_EQ(read.command.GetConfirmationText(), c.confirmation);
    EXPECT_EQ(read.command.HasConfiguration(), 0);
  }
}

TEST_F(CommandDescriptorsTest, NotifiersReadTheirKindAndWarningMode) {
  struct Case {
    const char* xml;
    int kind;
    int mode;
  } cases[] = {
      {R"(<error message="m" description="d"/>)", CommandValidationNotifier::kError, 0},
      {R"(<ERROR message="m"/>)", CommandValidationNotifier::kError, 0},
      {R"(<warning message="m" mode="YesOnly"/>)", CommandValidationNotifier::kWarning, 1},
      {R"(<warning message="m" mode="yesonly"/>)", CommandValidationNotifier::kWarning, 1},
      {R"(<warning message="m" mode="YesNo"/>)", CommandValidationNotifier::kWarning, 0},
      {R"(<warning message="m" mode="maybe"/>)", CommandValidationNotifier::kWarning, 0},
      {R"(<warning message="m"/>)", CommandValidationNotifier::kWarning, 0},
      {R"(<notice message="m"/>)", CommandValidationNotifier::kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    xml::XmlDocument document;
    document.Create();
    ASSERT_TRUE(document.LoadXml(c.xml));
    CommandValidationNotifier notifier;
    notifier.Load(document.GetRoot());
    EXPECT_EQ(notifier.GetKind(), c.kind);
    EXPECT_EQ(notifier.GetMode(), c.mode);
    EXPECT_EQ(notifier.IsValid(), c.kind != CommandValidationNotifier::kNone);
  }
}

// The first rule that fires decides; only "Equal" fires, on the exact text.
TEST_F(CommandDescriptorsTest, ValidationFiresOnlyForEqualWithTheExactText) {
  const std::string validation = R"(<validation>
      <if objectName="state" function="Equal" param1="Broken"><error message="refused"/></if>
      <if objectName="mode" function="NotEqual" param1="x"><error message="never"/></if>
      <if objectName="kind" function="Equal" param1="a"><if objectName="x" function="Equal" param1="y"/></if>
      <if objectName="pair" function="Equal" param1="#v"><error message="pair"/></if>
    </validation>)";
  struct Case {
    const char* what;
    const char* name;
    const char* value;
    bool fires;
  } cases[] = {
      {"the exact text", "state", "Broken", true},
      {"another letter case", "state", "broken", false},
      {"an empty value", "state", "", false},
      {"a value that is not equal, NotEqual", "mode", "y", false},
      {"a value that is equal, NotEqual", "mode", "x", false},
      {"a rule whose only child is an if", "kind", "a", false},
      {"key=#v is compared as #v", "pair", "k=#v", true},
      {"key=#w", "pair", "k=#w", false},
      {"a # without =", "pair", "#v", false},
  };
  ReadCommand read(CommandWith("", validation));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::testing::ModalScript script;
    if (c.fires) script.AnswerTaskDialog(Press(ui::id::kOk));
    ConsoleCommandContext context;
    context.SetParameterValue(c.name, c.value);
    EXPECT_EQ(read.command.Validate(context), !c.fires);
    EXPECT_EQ(script.task_dialogs_shown().size(), c.fires ? 1u : 0u);
  }
}

TEST_F(CommandDescriptorsTest, ANotifierDecidesHowAFiringRuleEnds) {
  const std::string rule = R"(<validation><if objectName="s" function="Equal" param1="on">%s</if></validation>)";
  struct Case {
    const char* what;
    std::string notifier;
    int answer;  // 0: no question
    bool runs;
    size_t dialogs;
    size_t popups;
  } cases[] = {
      {"an error", R"(<error message="Stop" description="Why"/>)", ui::id::kOk, false, 1, 0},
      {"a YesNo warning answered Yes", R"(<warning message="Go?" mode="YesNo"/>)", ui::id::kYes, true, 1, 0},
      {"a YesNo warning answered No", R"(<warning message="Go?" mode="YesNo"/>)", ui::id::kNo, false, 1, 0},
      {"a warning of another mode answered Yes", R"(<warning message="Go?" mode="Perhaps"/>)", ui::id::kYes, true, 1, 0},
      {"a YesOnly warning", R"(<warning message="Note" mode="YesOnly"/>)", 0, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string validation = rule;
    validation.replace(validation.find("%s"), 2, c.notifier);
    ReadCommand read(CommandWith("", validation));
    ui::testing::ModalScript script;
    if (c.answer != 0) script.AnswerTaskDialog(Press(c.answer));
    const size_t popupsBefore = GetNotificationManager().GetOpenPopups().size();
    ConsoleCommandContext context;
    context.SetParameterValue("s", "on");
    EXPECT_EQ(read.command.Validate(context), c.runs);
    ASSERT_EQ(script.task_dialogs_shown().size(), c.dialogs);
    EXPECT_EQ(GetNotificationManager().GetOpenPopups().size() - popupsBefore, c.popups);
    if (c.notifier.find("error") != std::string::npos) {
      EXPECT_EQ(script.task_dialogs_shown()[0].content, "Stop");
      EXPECT_EQ(script.task_dialogs_shown()[0].expanded_information, "Why");
    }
  }
}

TEST_F(CommandDescriptorsTest, AnOperationsCommandTakesFixedValuesThenTheContextAndThePluginLast) {
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(R"(<command name="c"><execution>
      <serverOperation operation="resize" pluginName="ImageFile">
        <params><param name="deviceID"/><param name="size" valueFrom="NewSize"/>
        <param name="mode" defaultValue="fast"/><param name="missing"/></params>
      </serverOperation></execution></command>)"));
  CommandExecution block;
  block.Load(document.GetRoot().GetChild("execution"));
  ASSERT_EQ(block.GetConditionCount(), 1);
  const SharedPtr<CommandOperation> operation = block.GetCondition(0)->GetOperation(0);
  ASSERT_NE(operation.Get(), nullptr);
  EXPECT_EQ(operation->GetAttemptCount(), 1);
  EXPECT_EQ(operation->GetAttemptPause(), 0);
  ConsoleCommandContext context;
  context.SetDeviceID("dev7");
  context.SetParameterValue("NewSize", "64");
  context.SetParameterValue("mode", "slow");  // the fixed value wins
  EXPECT_EQ(BuildOperationCommand(*operation, context),
            "<cmd name=\"resize\"><deviceID><![CDATA[dev7]]></deviceID><size><![CDATA[64]]></size>"
            "<mode><![CDATA[fast]]></mode><missing><![CDATA[]]></missing>"
            "<pluginname><![CDATA[ImageFile]]></pluginname></cmd>");
}

TEST_F(CommandDescriptorsTest, ABlockKeepsItsOperationsAndItsNamedConditionsInOrder) {
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(R"(<execution>
      <serverOperation operation="first" countAttemptsOnError="3" pauseBetweenAttemptsOnError="500"/>
      <if objectName="x" function="Equal" param1="y"/>
      <if function="Equal" param1="y"/>
      <serverOperation operation="second" countAttemptsOnError="often"/>
      <other/>
    </execution>)"));
  CommandExecution block;
  block.Load(document.GetRoot());
  ASSERT_EQ(block.GetConditionCount(), 4) << "the if without objectName is dropped";
  EXPECT_EQ(block.GetCondition(0)->GetOperation(0)->GetOperationName(), "first");
  EXPECT_EQ(block.GetCondition(0)->GetOperation(0)->GetAttemptCount(), 3);
  EXPECT_EQ(block.GetCondition(0)->GetOperation(0)->GetAttemptPause(), 500);
  EXPECT_EQ(block.GetCondition(1)->GetOperationCount(), 0);
  EXPECT_EQ(block.GetCondition(2)->GetOperation(0)->GetAttemptCount(), 0) << "no limit";
  EXPECT_EQ(block.GetCondition(3)->GetOperationCount(), 0) << "another element holds no operation";
  EXPECT_EQ(block.GetCondition(4).Get(), nullptr);
}

TEST_F(CommandDescriptorsTest, InitializeWithoutABlockSucceedsAndExecuteWithoutOneChangesNothing) {
  ReadCommand read(CommandWith("", ""));
  ConsoleCommandContext context;
  ConsoleCommandResult result;
  EXPECT_TRUE(read.command.Initialize(context, nullptr, result));
  EXPECT_EQ(result.GetState(), IConsoleCommandResult::kSucceeded);
  result.SetState(IConsoleCommandResult::kFailed);
  read.command.Execute(context, nullptr, result);
  EXPECT_EQ(result.GetState(), IConsoleCommandResult::kFailed);
}

}  // namespace
