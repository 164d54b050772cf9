// The controller's run of console commands: the context it builds, the confirmation, the
// configuration sheet's values, the run mode, and a described command against a whole node.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/command_wizards.h"
#include "console/controller/commands/console_command.h"
#include "console/controller/commands/console_command_parameters.h"
#include "console/controller/commands/context/console_command_result.h"
#include "console/controller/tests/console_command_for_tests.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/model/device.h"
#include "console/model/testing/image_file_device.h"
#include "console/services/log_manager.h"
#include "control_client/command_builder.h"
#include "foundation/xml/document.h"
#include "platform/ui/window/messages.h"

namespace {

using Values = std::map<std::string, std::string>;

Values Snapshot(const IConsoleCommandExecutionContext& context) {
  Values values;
  for (int i = 0; i < context.GetParametersCount(); ++i) {
    std::string name;
    std::string value;
    context.GetParameterAt(i, name, value);
    values[name] = value;
  }
  return values;
}

// A command that records what the controller hands it at each step.
class RecordingCommand : public ConsoleCommandForTests {
 public:
  std::string GetConfirmationText() const override { return confirmation; }
  int GetRunMode() const override { return runMode; }
  int HasConfiguration() const override { return configured ? 1 : 0; }
  bool Validate(IConsoleCommandExecutionContext& context) override {
    validated = Snapshot(context);
    return true;
  }
  bool Initialize(IConsoleCommandExecutionContext& context, IAsyncOperationController* progress,
                  IConsoleCommandResult& result) override {
    ++initialized;
    result.SetParameterValue("fromInitialize", "i");
    return ConsoleCommandForTests::Initialize(context, progress, result);
  }
  void Execute(IConsoleCommandExecutionContext& context, IAsyncOperationController*,
               IConsoleCommandResult&) override {
    ++executed;
    executedWith = Snapshot(context);
  }

  std::string confirmation;
  int runMode = 1;
  bool configured = false;
  Values validated;
  Values executedWith;
  int initialized = 0;
  int executed = 0;
};

// The configuration sheet as the controller sees it: it ends with `button` and hands back its
// values, "hidden" from a disabled control.
class ScriptedWizard : public IConfigureCommandWizard {
 public:
  explicit ScriptedWizard(int button, Values* given) : button_(button), given_(given) {}
  void CopyParametersToContext(const NamedValues& values) override {
    for (const auto& [name, value] : values) (*given_)[name] = value;
  }
  int DoModal() override { return button_; }
  int GetParametersCount() override { return static_cast<int>(values_.size()); }
  void GetParameterAt(int index, std::string& name, std::string& value) override {
    name = values_[static_cast<std::size_t>(index)].first;
    value = values_[static_cast<std::size_t>(index)].second;
  }
  bool IsParameterEnabled(const std::string& name) override { return name != "hidden"; }

 private:
  int button_;
  Values* given_;
  NamedValues values_ = {{"imagePath", "C:\\configured.img"}, {"hidden", "not-for-the-command"}};
};

class ScriptedWizards : public ICommandWizards {
 public:
  std::unique_ptr<IConfigureCommandWizard> MakeConfigureDeviceCommand(
      const HostID&, const SharedPtr<Device>& device, IConsoleCommand*) override {
    ++made;
    deviceName = device.Get() != nullptr ? device->GetDeviceName() : std::string();
    return std::make_unique<ScriptedWizard>(button, &given);
  }
  int button = ui::id::kOk;
  int made = 0;
  std::string deviceName;
  Values given;
};

class ExecConsoleCommandTest : public LoggedInNodeTest {
 protected:
  void SetUp() override {
    LoggedInNodeTest::SetUp();
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "disk1", "C:\\disk1.img", 4));
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    const SharedPtr<Device> device = connection_->FindDeviceByName("disk1");
    ASSERT_NE(device.Get(), nullptr);
    deviceId_ = device->GetDeviceId();
    ASSERT_FALSE(deviceId_.empty());
    controller_.SetCommandWizards(&wizards_);
  }
  void Run(IConsoleCommand& command, const std::string& deviceId) {
    controller_.ExecConsoleCommand(host_.GetValueText(), deviceId, command, parameters_, "Working",
                                   result_, false);
  }

  std::string deviceId_;
  ScriptedWizards wizards_;
  ConsoleCommandParameters parameters_;
  ConsoleCommandResult result_;
};

TEST_F(ExecConsoleCommandTest, TheContextHoldsTheServerTheDeviceItsParametersAndLaterValues) {
  RecordingCommand command;
  parameters_.SetParameter("DeviceName", "given by the caller");
  Run(command, deviceId_);
  EXPECT_EQ(command.validated["HostID"], host_.GetValueText());
  EXPECT_EQ(command.validated["deviceID"], deviceId_);
  EXPECT_EQ(command.validated["DeviceName"], "disk1") << "the device's parameters";
  ASSERT_EQ(command.executed, 1);
  EXPECT_EQ(command.executedWith["DeviceName"], "given by the caller") << "later values replace";
  EXPECT_EQ(command.executedWith["fromInitialize"], "i");
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kSucceeded);
}

TEST_F(ExecConsoleCommandTest, AnEmptyDeviceIdAddsNoDeviceAndAConfigurationFindsNone) {
  RecordingCommand command;
  Run(command, "");
  EXPECT_EQ(command.validated.count("DeviceName"), 0u);
  EXPECT_EQ(command.executed, 1);

  RecordingCommand configured;
  configured.configured = true;
  Run(configured, "");
  EXPECT_EQ(configured.initialized, 1);
  EXPECT_EQ(wizards_.made, 0) << "no device has the empty id";
  EXPECT_EQ(configured.executed, 0);
}

TEST_F(ExecConsoleCommandTest, NoToTheConfirmationRunsNothingAndChangesNothing) {
  RecordingCommand command;
  command.confirmation = "Really?";
  parameters_.SetParameter("kept", "1");
  script_.AnswerTaskDialog(Press(ui::id::kNo));
  Run(command, deviceId_);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(command.initialized, 0);
  EXPECT_EQ(command.executed, 0);
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kNotRun);
  EXPECT_EQ(parameters_.GetParameterCount(), 1);
}

TEST_F(ExecConsoleCommandTest, TheSheetsValuesReachTheCommandAndADisabledControlsAsEmpty) {
  RecordingCommand command;
  command.configured = true;
  Run(command, deviceId_);
  ASSERT_EQ(wizards_.made, 1);
  EXPECT_EQ(wizards_.deviceName, "disk1");
  EXPECT_EQ(wizards_.given["deviceID"], deviceId_) << "the sheet gets the context";
  EXPECT_EQ(wizards_.given["fromInitialize"], "i");
  ASSERT_EQ(command.executed, 1);
  EXPECT_EQ(command.executedWith["imagePath"], "C:\\configured.img");
  EXPECT_EQ(command.executedWith["hidden"], "");
  EXPECT_EQ(parameters_.GetParameter("hidden"), "");
}

TEST_F(ExecConsoleCommandTest, ACancelledSheetEndsTheRunAfterTheInitialisation) {
  RecordingCommand command;
  command.configured = true;
  wizards_.button = ui::id::kCancel;
  Run(command, deviceId_);
  EXPECT_EQ(command.initialized, 1);
  EXPECT_EQ(command.executed, 0);
}

TEST_F(ExecConsoleCommandTest, ARunModeOtherThanOneIsValidatedConfiguredButNotExecuted) {
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    RecordingCommand command;
    command.runMode = mode;
    command.configured = true;
    const int made = wizards_.made;
    Run(command, deviceId_);
    EXPECT_FALSE(command.validated.empty());
    EXPECT_EQ(command.initialized, 1);
    EXPECT_EQ(wizards_.made, made + 1);
    EXPECT_EQ(command.executed, 0);
  }
}

// A command as a description declares it: its validation refuses one device name, its
// "initialize" reads a server option into the result, its configuration gives the image path
// and its "execution" creates the image with the plug-in's name.
constexpr char kDescribedCommand[] = R"(<command name="makeImage" description="Make an image">
  <validation>
    <if objectName="DeviceName" function="Equal" param1="Disk1"><error message="Refused"/></if>
  </validation>
  <initialize>
    <serverOperation operation="getSrvOptionsParam">
      <params><param name="paramName" defaultValue="ClusterName"/></params>
      <result><contextParams><param name="cluster" valueFrom="Value"/></contextParams></result>
    </serverOperation>
  </initialize>
  <configuration>
    <page titleID="T"><controls/></page>
  </configuration>
  <execution>
    <serverOperation operation="createVorlanset" pluginName="Vorlanset" errorMessage="Not made">
      <params><param name="CreateImage" valueFrom="imagePath"/><param name="Size" defaultValue="4"/></params>
    </serverOperation>
  </execution>
</command>)";

TEST_F(ExecConsoleCommandTest, ADescribedCommandRunsAgainstTheStorageService) {
  LVCommandBuilder set("setSrvOptionsParam");
  set.AddParam("paramName", "ClusterName");
  set.AddParam("paramValue", "north");
  CLVResponse reply;
  ASSERT_EQ(LumivaneFacade::SendCommand(host_, &reply, set.GetXml()), 0);
  ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();

  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(kDescribedCommand));
  ConsoleCommand command;
  command.Load(document.GetRoot());
  ASSERT_EQ(command.HasConfiguration(), 1);
  Run(command, deviceId_);  // "disk1" is not "Disk1": the rule is exact
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kSucceeded) << result_.GetDetails();
  EXPECT_EQ(result_.GetParameter("cluster"), "north") << "the initialize block filled the result";
  EXPECT_TRUE(std::ifstream(data_.path() + "/volumes/C/configured.img").good())
      << "the configured path reached the creation";
}

// The image plug-in answers a creation it refuses under a 200 status, its field reading
// "Failed: ...": the command fails with the operation's message and the node's reason, though
// the operation names no status field.
TEST_F(ExecConsoleCommandTest, AnImageTheNodeRefusesToMakeFailsTheCommandWithItsReason) {
  const std::string image = data_.path() + "/volumes/C/configured.img";
  { std::ofstream(image) << "kept"; }
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(kDescribedCommand));
  ConsoleCommand command;
  command.Load(document.GetRoot());
  Run(command, deviceId_);
  EXPECT_EQ(result_.GetState(), IConsoleCommandResult::kFailed);
  EXPECT_EQ(result_.GetMessage(), "Not made");
  EXPECT_EQ(result_.GetDetails(), "Failed: file already exists");
  std::string content;
  std::getline(std::ifstream(image), content);
  EXPECT_EQ(content, "kept");
}

}  // namespace
