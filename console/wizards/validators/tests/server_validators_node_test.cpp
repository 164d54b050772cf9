// The validators that ask the server, against a whole storage node in this process (with the
// mirror plug-in and its image-folder browser) and a second node for the "host" part, reached
// through the real control client on loopback; the scripted peer for the figures no node gives
// on demand and for the channel a host part opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/connections_storage.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/services/localization/localization_manager.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "console/wizards/validators/wizard_server_file_validators.h"
#include "console/wizards/validators/wizard_storage_pool_validator.h"
#include "console/wizards/validators/tests/validator_test_support.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/os/file_system.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using test_support::ScriptedControlPeer;
using validators_testing::ContextServices;
using validators_testing::Read;

constexpr unsigned kImageModule = 11111;  // a module the default product admits

// What one Validate call gave back. The default value has passed as false, so a description that
// could not be read never looks like a pass.
struct Outcome {
  bool passed;
  std::string message;
  std::string details;
};

// Every test gets a fresh node with a logged-in connection, while language, products and
// expression items are loaded once for the suite. Front controller, connections storage, device
// types and facade are shared by the whole process, which is why TearDown puts each of them back.
// Tests place devices and files on the node, set parameters in context_ and judge the Outcome of
// Run along with the parameters the validator wrote.
class ServerValidatorsNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    // Static, so the folder outlives every test of the suite while the environment variable still
    // names it.
    static os::testing::TempFolder home;
    // Set before anything is loaded, so that settings looked up under the configuration home land
    // in the temporary folder and not in that of the user who runs the tests.
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    InstallWizardExpressionItems();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  }
  void SetUp() override {
    // The registry is shared, so it is emptied first; a type left by another suite would otherwise
    // mix with the one registered here.
    FreeDeviceTypesRegistry();
    // The type's name, "Vorlanset", is what descriptions give as deviceType or pluginName, and "S"
    // is the prefix that generated device names start with.
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("S", 0, "Vorlanset", "1", {}, "Image file", false)),
        kImageModule);
    LumivaneFacade::Initialise(Profile::kConsole);
    // Fills node_ and host_; everything after it in SetUp needs the host.
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    // A pointer to a member of this fixture, so TearDown has to clear it before the fixture is
    // destroyed.
    SetFrontController(&controller_);
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    // The server that validators ask when their description has no host part.
    context_.SetHost(host_);
  }
  // Whatever refers to the node goes before the node: the front controller, the connection and the
  // facade first, then node_ itself.
  void TearDown() override {
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    node_.reset();
    FreeDeviceTypesRegistry();
  }

  // Takes a validator the caller keeps, for tests that look at its state afterwards. context_
  // lasts from run to run, so parameters written by one run are visible to the next.
  Outcome Run(const SharedPtr<WizardPageValidator>& validator) {
    Outcome outcome{};
    ContextServices services(context_);
    outcome.passed = validator->Validate(nullptr, &services, outcome.message, outcome.details);
    return outcome;
  }
  // Reads a new validator for each call, so only context_ carries anything between runs. An
  // unreadable description is recorded as a failure and gives an Outcome that did not pass,
  // without touching the null pointer.
  Outcome Run(const std::string& xml) {
    const SharedPtr<WizardPageValidator> validator = Read(xml);
    EXPECT_NE(validator.Get(), nullptr) << xml;
    if (validator.Get() == nullptr) return {};
    validator->Localize(&GetLocalizationManager());
    return Run(validator);
  }
  // Creates an image-file device and, unless the target is empty, a target that holds it. A failed
  // ASSERT in here leaves only this helper, and the calling test goes on.
  void AddDevice(const std::string& name, const std::string& target) {
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, name, "C:\\images\\" + name + ".img", 1));
    if (target.empty()) return;
    CLVResponse response;
    // Two separate checks: the call's own result, then whether the node's reply reports success.
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, target, "", false, name, 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }
  // Where the node's "C:\\images" lies on the real disk, so a file made here is what the
  // validators see under that path.
  std::filesystem::path ImageFolder() const {
    return std::filesystem::path(data_.path()) / "volumes/C/images";
  }
  void MakeFile(const std::string& name, std::size_t bytes) {
    // The stream is a temporary and closes at the end of the statement, so the full size is on
    // disk before the node is asked.
    std::ofstream(ImageFolder() / name) << std::string(bytes, 'x');
  }

  // Declared before node_ and so destroyed after it, which keeps the node's data folder in place
  // as long as the node exists.
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  ConsoleFrontController controller_;
  WizardExecutionContext context_;
};

TEST_F(ServerValidatorsNodeTest, DeviceIdsAreRefusedOnlyWhereATargetHoldsTheDevice) {
  AddDevice("disk1", "iqn.2026-12.local.lumivane:t1");
  AddDevice("disk2", "");
  const std::string xml =
      "<validateDeviceId deviceId='entered' propName='DeviceName' errorMessage='IDS_PLEASE_WAIT'/>";
  // Differs from the device's name "disk1" in case only and is still refused, so the comparison
  // ignores case.
  context_.SetParameterValue("entered", "DISK1");
  const Outcome taken = Run(xml);
  EXPECT_FALSE(taken.passed);
  EXPECT_EQ(taken.message, "Waiting...");
  context_.SetParameterValue("entered", "DISK2");
  EXPECT_TRUE(Run(xml).passed) << "a device without a target does not hold the id";
  context_.SetParameterValue("entered", "disk9");
  EXPECT_TRUE(Run(xml).passed);
  // An empty id has nothing to be compared with and passes.
  EXPECT_TRUE(Run("<validateDeviceId deviceId='' propName='DeviceName'/>").passed);
}

TEST_F(ServerValidatorsNodeTest, DeviceNamesFollowTheHighestNumberOfTheType) {
  const std::string xml = "<requestUniqueDeviceName deviceType='Vorlanset' saveDeviceNameInParam='made'/>";
  EXPECT_TRUE(Run(xml).passed);
  // No device carries the prefix yet, so numbering starts at 1.
  EXPECT_EQ(context_.GetParameterValue("made"), "S1");
  AddDevice("S1", "");
  AddDevice("s4", "");
  AddDevice("Sabc", "");
  EXPECT_TRUE(Run(xml).passed);
  // The highest number counts, not the first gap: "S1" and "s4" give 5, with the prefix matched in
  // either case. "Sabc" has no number after the prefix and is ignored.
  EXPECT_EQ(context_.GetParameterValue("made"), "S5");
  // The highest number a name can carry once wrapped to "S0", a name nothing was held against.
  AddDevice("S4294967295", "");
  EXPECT_TRUE(Run(xml).passed);
  // One above 4294967295 no longer fits 32 bits, so the number has to be held in a wider type.
  EXPECT_EQ(context_.GetParameterValue("made"), "S4294967296");
  // An unknown type does not fail the page; the name is made without a prefix.
  EXPECT_TRUE(Run("<requestUniqueDeviceName deviceType='Unknown' saveDeviceNameInParam='other'/>").passed);
  EXPECT_EQ(context_.GetParameterValue("other"), "1") << "no prefix for a type no plug-in registered";
}

TEST_F(ServerValidatorsNodeTest, TargetNamesMustBeValidIqnsAndFree) {
  AddDevice("d", "iqn.2026-12.local.lumivane:taken");
  const std::string checked =
      "<requestTatgetNameEx targetName='name' errorMessage='IDS_PLEASE_WAIT' validate='yes' "
      "errorMessageInvalidTargetName='IDS_MSG_ERR_FILE_NAME_IS_NOT_VALID' "
      "requestTatgetNameExStatus='status'/>";
  struct Case {
    std::string name;
    bool passes;
    std::string message;
    std::string status;
  };
  // The two long names bracket the length limit: "iqn." plus 219 letters is 223 characters and
  // passes, one more is refused. Upper case is refused in the prefix and in the rest alike. A
  // taken name still passes, with 2001 left in the status parameter for the wizard to act on.
  const Case cases[] = {
      {"iqn.2026-12.local.lumivane:free", true, "", ""},
      {"iqn.2026-12.local.lumivane:Upper", false, "Specified File Name is not valid", ""},
      {"IQN.2026-12.local.lumivane:x", false, "Specified File Name is not valid", ""},
      {"iqn." + std::string(220, 'a'), false, "Specified File Name is not valid", ""},
      {"iqn." + std::string(219, 'a'), true, "", ""},
      {"iqn.2026-12.local.lumivane:taken", true, "", "2001"},
  };
  for (const Case& c : cases) {
    context_.SetParameterValue("name", c.name);
    // Cleared for each case, so that a status seen afterwards was written by this run and not left
    // by an earlier one.
    context_.SetParameterValue("status", "");
    const Outcome outcome = Run(checked);
    EXPECT_EQ(outcome.passed, c.passes) << c.name.size() << " " << c.name;
    EXPECT_EQ(outcome.message, c.message) << c.name;
    EXPECT_EQ(context_.GetParameterValue("status"), c.status) << c.name;
  }
  // Without "validate" the Ex form checks no IQN; the plain form always does, and it reads the
  // generic parameter only, so a user parameter of the name is no name.
  context_.SetParameterValue("name", "NOT AN IQN");
  EXPECT_TRUE(Run("<requestTatgetNameEx targetName='name' requestTatgetNameExStatus='status'/>").passed);
  const Outcome plain = Run(
      "<requestTatgetName targetName='name' errorMessage='IDS_PLEASE_WAIT' "
      "errorMessageInvalidTargetName='IDS_MSG_ERR_FILE_NAME_IS_NOT_VALID'/>");
  EXPECT_FALSE(plain.passed);
  EXPECT_EQ(plain.message, "Specified File Name is not valid");
}

TEST_F(ServerValidatorsNodeTest, FileChecksFollowTheBrowsersStatus) {
  MakeFile("there.img", 10);
  std::filesystem::create_directories(ImageFolder() / "folder");
  // Builds the description from a rule and optional further attributes; with both empty the
  // validator's defaults are tested.
  const auto file = [](const char* rule, const char* extra = "") {
    return std::string("<serverFileValidator validateParamName='path' pluginName='Vorlanset' ")
        .append(rule).append(" ").append(extra).append("/>");
  };
  struct Case {
    std::string xml;
    std::string path;
    bool passes;
    std::string message;
    std::string details;
  };
  // With no rule the validator acts as for shouldExist='false': an existing file is refused. A
  // missing folder on the way is fine when the file should not exist, and an extension the plug-in
  // does not take makes the name invalid. The browser's own text reaches the details only for a
  // missing file, not for a missing folder. An empty path is not checked at all.
  const Case cases[] = {
      {file("shouldExist='true'"), "C:\\images\\there.img", true, "", ""},
      {file("shouldExist='true'"), "C:\\images\\gone.img", false, "Provided path does not exist",
       "Failed: invalid path provided"},
      {file("shouldExist='false'"), "C:\\images\\gone.img", true, "", ""},
      {file("shouldExist='false'"), "C:\\images\\there.img", false, "Specified File already exists", ""},
      {file("shouldExist='false'", "errorMessage='IDS_PLEASE_WAIT'"), "C:\\images\\there.img", false,
       "Waiting...", ""},
      {file("shouldExist='false'"), "C:\\elsewhere\\x.img", true, "", ""},
      {file("shouldExist='true'"), "C:\\images\\there.txt", false, "Specified File Name is not valid", ""},
      {file("shouldExist='true' isFolderValidator='true'"), "C:\\images\\none", false,
       "Provided path does not exist", ""},
      {file("shouldExist='false' isFolderValidator='true'"), "C:\\images\\none", true, "", ""},
      {file(""), "C:\\images\\there.img", false, "Specified File already exists", ""},
      {file("shouldExist='true'"), "", true, "", ""},
  };
  for (const Case& c : cases) {
    context_.SetParameterValue("path", c.path);
    const Outcome outcome = Run(c.xml);
    EXPECT_EQ(outcome.passed, c.passes) << c.xml << " " << c.path;
    EXPECT_EQ(outcome.message, c.message) << c.xml << " " << c.path;
    EXPECT_EQ(outcome.details, c.details) << c.xml << " " << c.path;
  }
  // A quote in a folder cannot go into the command's line: nothing is sent, and the page says
  // why instead of reporting a lost connection.
  context_.SetParameterValue("path", "C:\\images\\a\"b\\x.img");
  const Outcome unsent = Run(file("shouldExist='true'"));
  EXPECT_FALSE(unsent.passed);
  EXPECT_FALSE(unsent.message.empty());
  // The two outcomes must stay apart for the user: a command that could not be built is not a
  // connection that failed.
  EXPECT_NE(unsent.message, "Connection lost");
}

TEST_F(ServerValidatorsNodeTest, AnAsteriskInTheFileNameShowsTheErrorBoxAndSendsNothing) {
  // Given no answer, the script just records the box and lets it close, so Run can return.
  ui::testing::ModalScript script;
  context_.SetParameterValue("path", "C:\\images\\a*b.img");
  // Kept here and passed to Run as an object, since its HasMessageBox is asked after the run.
  const SharedPtr<WizardPageValidator> validator = Read(
      "<serverFileValidator validateParamName='path' shouldExist='true'><messageBox body='x'>"
      "<button1 caption='IDS_PLEASE_WAIT' value='1'/></messageBox></serverFileValidator>");
  const Outcome outcome = Run(validator);
  EXPECT_FALSE(outcome.passed);
  // Empty, because the box has already told the user; a message here would show the error a second
  // time.
  EXPECT_EQ(outcome.message, "");
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  // Both parts are joined, so the test does not depend on which of them carries the text.
  const std::string shown =
      script.task_dialogs_shown()[0].main_instruction + script.task_dialogs_shown()[0].content;
  EXPECT_NE(shown.find("File Name cannot contain illegal Symbols \\ / : * ? < > | ;"), std::string::npos)
      << shown;
  EXPECT_FALSE(validator->HasMessageBox()) << "the check never reached the server";
}

TEST_F(ServerValidatorsNodeTest, SizesAreComparedInTheirUnit) {
  // 1.5 MB exactly: 1572864 = 1536 * 1024 bytes.
  MakeFile("big.img", 1572864);
  context_.SetParameterValue("path", "C:\\images\\big.img");
  // The size given must equal the file's size in the chosen unit, cut down to a whole number. That
  // makes 1572864 bytes, 1536 KB, 1 MB and 0 GB all match the same file.
  const auto sized = [](const std::string& size, const std::string& unit) {
    return "<serverFileValidator validateParamName='path' pluginName='Vorlanset' errorMessage='IDS_PLEASE_WAIT' "
           "compareSize='" + size + "' compareSizeType='" + unit + "'/>";
  };
  EXPECT_TRUE(Run(sized("1", "tb")).passed) << "tb counts as MB, and 1.5 MB is 1 MB";
  EXPECT_TRUE(Run(sized("1", "mb")).passed);
  EXPECT_TRUE(Run(sized("1536", "KB")).passed);
  EXPECT_TRUE(Run(sized("1572864", "byte")).passed);
  EXPECT_TRUE(Run(sized("0", "gb")).passed);
  // 1.5 MB is cut to 1 and not rounded up, so 2 does not match.
  const Outcome differs = Run(sized("2", "mb"));
  EXPECT_FALSE(differs.passed);
  EXPECT_EQ(differs.message, "Waiting...");
  context_.SetParameterValue("path", "C:\\images\\none.img");
  EXPECT_FALSE(Run(sized("1", "mb")).passed) << "no size for a missing image";
}

TEST_F(ServerValidatorsNodeTest, FreeSpaceIsAskedForThePathsFolder) {
  // The folder is everything up to and including the last backslash. A path without one falls back
  // to the root, "My Computer\\".
  EXPECT_EQ(WizardServerFreeSpaceValidator::FolderOf("My Computer\\C\\images\\new.img"),
            "My Computer\\C\\images\\");
  EXPECT_EQ(WizardServerFreeSpaceValidator::FolderOf("x"), "My Computer\\");
}

TEST_F(ServerValidatorsNodeTest, AHostPartUsesAChannelOfTheOtherServerAndItsLoginReply) {
  ScriptedControlPeer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  // The other server's device list, given as a raw XML body with one device in it.
  storage_service::control::ControlReply list;
  list.xmlBody = "<response><Device><DeviceName>S7</DeviceName></Device></response>";
  peer.Reply(ScriptedControlPeer::Match::kPrefix, "list", list);
  // The host element in the description is empty, so the address, port and login all come from
  // these context parameters.
  context_.SetParameterValue("hostName", peer.address());
  context_.SetParameterValue("port", std::to_string(peer.control_port()));
  context_.SetParameterValue("authenticationType", "1");
  context_.SetParameterValue("userName", "root");
  context_.SetParameterValue("password", peer.password());
  const std::string xml =
      "<requestUniqueDeviceName deviceType='Vorlanset' saveDeviceNameInParam='made' errorMessage='IDS_PLEASE_WAIT'>"
      "<host/></requestUniqueDeviceName>";
  // Now both servers hold an S7 and the name made would be the same from either, so it is the line
  // count at the peer that shows which one was asked.
  AddDevice("S7", "");
  EXPECT_TRUE(Run(xml).passed);
  EXPECT_EQ(peer.CountLines("list"), 1u) << "the list is asked of the other server";
  // Waited for instead of counted at once, since the log-off may reach the peer after Validate has
  // returned.
  EXPECT_TRUE(peer.WaitForLines("logoff", 1, 10000)) << "its channel is logged off";
  context_.SetParameterValue("password", "wrong");
  const Outcome refused = Run(xml);
  EXPECT_FALSE(refused.passed);
  EXPECT_EQ(refused.message, "Waiting...");
  EXPECT_FALSE(refused.details.empty()) << "the login reply's description";
  // The details are shown to the user, so the password that was tried must not appear in them.
  EXPECT_EQ(refused.details.find("wrong"), std::string::npos);
  // Still the one line from the first run.
  EXPECT_EQ(peer.CountLines("list"), 1u) << "nothing is asked after a refused login";
  peer.Stop();
}

TEST_F(ServerValidatorsNodeTest, ThePoolPathQuestionClosedWithoutAButtonChoosesNothing) {
  const SharedPtr<WizardPageValidator> validator =
      Read("<storagePoolValidator keepResultInParam='pool'/>");
  // AskForPoolPath belongs to the concrete class, and the test calls it directly, as Read hands
  // out only the base type.
  auto* pool = dynamic_cast<WizardStoragePoolValidator*>(validator.Get());
  ASSERT_NE(pool, nullptr);
  // This validator gets its host from a parameter holding the host's text form.
  context_.SetParameterValue("HostID", host_.GetValueText());
  const Outcome unset = Run(validator);
  EXPECT_FALSE(unset.passed) << "the node keeps no pool path yet";
  EXPECT_TRUE(validator->HasMessageBox()) << "the page asks instead of showing an error";
  std::string chosen;
  {
    ui::testing::ModalScript script;  // no answer: the question is closed without a button
    // Closing the question is not consent: the call returns false and the output keeps its old
    // value, here the empty string.
    EXPECT_FALSE(pool->AskForPoolPath(host_, "My Computer\\C\\images", chosen, 0));
    EXPECT_EQ(script.task_dialogs_shown().size(), 1u);
  }
  EXPECT_EQ(chosen, "");
  {
    ui::testing::ModalScript script;
    ui::testing::TaskDialogAnswer yes;
    // The button that accepts the suggested path, which is then copied to the output.
    yes.button = 30;
    script.AnswerTaskDialog(yes);
    EXPECT_TRUE(pool->AskForPoolPath(host_, "My Computer\\C\\images", chosen, 0));
  }
  EXPECT_EQ(chosen, "My Computer\\C\\images");
}

// Stands outside the fixture because it needs no node, and so does the facade and table set-up
// itself. Each run opens a channel to the peer, asks for the free space of the path's folder and
// logs the channel off.
TEST(ServerValidatorsPeerTest, AHostChannelIsLoggedOffAndFreeSpaceIsTheReplysFigure) {
  ui::testing::TestApplication();
  CLVConnectTransformTo::LoadTable();
  LumivaneFacade::Initialise(Profile::kConsole);
  ScriptedControlPeer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  storage_service::control::ControlReply figure;
  figure.Field("FreeSpace", "1000");
  peer.Reply(ScriptedControlPeer::Match::kPrefix, "control FileBrowser -GetFreeSpace", figure);
  WizardExecutionContext context;
  context.SetParameterValue("hostName", peer.address());
  context.SetParameterValue("port", std::to_string(peer.control_port()));
  context.SetParameterValue("authenticationType", "1");
  context.SetParameterValue("userName", "root");
  context.SetParameterValue("password", peer.password());
  context.SetParameterValue("path", "My Computer\\D\\pool\\a.img");
  ContextServices services(context);
  // The limit is inclusive: 1000 free is enough for 1000 required and too little for 1001. An
  // empty requirement passes, yet the server is asked all the same, which is why three lines are
  // expected below.
  for (const auto& [required, passes] : {std::pair{"1000", true}, std::pair{"1001", false}, std::pair{"", true}}) {
    const SharedPtr<WizardPageValidator> validator = Read(
        std::string("<serverFreeSpaceValidator validateParamName='path' errorMessage='IDS_PLEASE_WAIT' param1='")
            .append(required).append("'><host/></serverFreeSpaceValidator>"));
    std::string message, details;
    EXPECT_EQ(validator->Validate(nullptr, &services, message, details), passes) << required;
  }
  // Only the folder is sent, with its closing backslash and without the file's name.
  EXPECT_EQ(peer.CountLines("control FileBrowser -GetFreeSpace:\"My Computer\\D\\pool\\\""), 3u);
  EXPECT_TRUE(peer.WaitForLines("logoff", 3, 10000)) << "every channel is logged off";
  // Takes the place of the earlier reply for the same prefix. The field now holds a sentence where
  // a number is expected.
  peer.Reply(ScriptedControlPeer::Match::kPrefix, "control FileBrowser -GetFreeSpace",
             storage_service::control::ControlReply().Field("FreeSpace", "Failed: no such volume"));
  const SharedPtr<WizardPageValidator> validator =
      Read("<serverFreeSpaceValidator validateParamName='path' param1='1'><host/></serverFreeSpaceValidator>");
  std::string message, details;
  EXPECT_FALSE(validator->Validate(nullptr, &services, message, details));
  // With no errorMessage in the description, the server's own text becomes the page's message.
  EXPECT_EQ(message, "Failed: no such volume");
  peer.Stop();
  LumivaneFacade::Shutdown();
}

// The target chosen on an earlier page picks its CHAP permission on every run: the first run
// once put the chosen name where the parameter's name was kept, so that a target chosen again
// after going back was never read and the first target's secret name stayed.
TEST(ServerValidatorsPeerTest, TheChosenTargetPicksItsPermissionOnEveryRun) {
  ui::testing::TestApplication();
  CLVConnectTransformTo::LoadTable();
  LumivaneFacade::Initialise(Profile::kConsole);
  ScriptedControlPeer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  // Two permissions in one reply: the field names repeat, and the second record begins at the
  // second Id.
  storage_service::control::ControlReply permissions;
  permissions.Field("Id", "1").Field("chapName", "userA").Field("TargetName", "iqn.a").Field("target", "iqn.a");
  permissions.Field("chapLocalName", "userA").Field("chapLocalSecret", "************");
  permissions.Field("Id", "2").Field("chapName", "userB").Field("TargetName", "iqn.b").Field("target", "iqn.b");
  permissions.Field("chapLocalName", "userB").Field("chapLocalSecret", "************");
  peer.Reply(ScriptedControlPeer::Match::kPrefix, "list -what:\"permissions\"", permissions);
  WizardExecutionContext context;
  context.SetParameterValue("hostName", peer.address());
  context.SetParameterValue("port", std::to_string(peer.control_port()));
  context.SetParameterValue("authenticationType", "1");
  context.SetParameterValue("userName", "root");
  context.SetParameterValue("password", peer.password());
  ContextServices services(context);
  // One validator serves both runs on purpose, since state kept from the first run is what the
  // test looks for. 'chosen' is the name of a context parameter, not a target.
  const SharedPtr<WizardPageValidator> validator = Read(
      "<requestServerActivePermission><host/><filter includeTargetCHAP='yes' selectTargetCHAPName='chosen'/>"
      "<result><contextParams><param name='chap' valueFrom='Permission:chapName'/></contextParams></result>"
      "</requestServerActivePermission>");
  // The second record is asked for first, so simply taking the first one would fail at once. Going
  // on to iqn.a then fails if iqn.b was remembered, as "chap" would still be userB.
  for (const auto& [chosen, chap] : {std::pair{"iqn.b", "userB"}, std::pair{"iqn.a", "userA"}}) {
    context.SetParameterValue("chosen", chosen);
    std::string message, details;
    EXPECT_TRUE(validator->Validate(nullptr, &services, message, details)) << message;
    EXPECT_EQ(context.GetParameterValue("chap"), chap) << chosen;
  }
  peer.Stop();
  LumivaneFacade::Shutdown();
}

}  // namespace
