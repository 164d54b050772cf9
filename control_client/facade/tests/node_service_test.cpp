// The facade against a whole storage node (plug-in host with its image device, iSCSI engine,
// control listener and command handlers) in this process: a target made through the facade
// serves the node's demo device, keeps its CHAP across a restart of the node, and goes again;
// the image-folder browser of the mirror plug-in answers under both names clients give it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/tests/service_log_check.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"

namespace {

// The one target name the tests share; Target() and ChapNames() look for exactly this name in the
// node's configuration.
constexpr char kNodeTarget[] = "iqn.2026-12.local.lumivane:node-facade";

// Gives each test a fresh node over its own data folder, with the facade already logged in as
// "root". Requests go through the facade to host_, while Target() and ChapNames() go round the
// node and read the configuration kept in the folder, so a test can compare what the node answers
// with what it stored.
class NodeServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    // A fatal failure inside Start() ends only Start() itself, but googletest then skips the test
    // body, so no test runs against a node that didn't come up.
    Start();
  }
  void TearDown() override {
    // The facade goes first, while the node it is logged in to still exists.
    LumivaneFacade::Shutdown();
    node_.reset();
  }

  // Used for the first start and by Restart(). It builds the node over the same data_ folder each
  // time, which is what lets settings outlive a restart.
  void Start() {
    node_ = std::make_unique<storage_service::StorageNode>(
        storage_service::testing::LoopbackNodeSettings(data_.path()));
    std::string error;
    ASSERT_TRUE(node_->Start(&error)) << error;
    // The port is known only once the node has started, and a new start may bring another one, so
    // host_ is made anew here and tests shouldn't keep a copy across Restart().
    host_ = HostID("127.0.0.1", std::to_string(node_->control_port()));
    // The node made the default login with a generated password for the administrator.
    const std::string password = storage_service::testing::ReadControlPassword(data_.path());
    // Tells a password that couldn't be read apart from a login the node refused.
    ASSERT_FALSE(password.empty());
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", password), 0);
  }
  void Restart() {
    CLVResponse response;
    // Must come before Start(), which overwrites host_ with the new node's address.
    LumivaneFacade::Logoff(host_, &response);
    // Destroys the old node before the new one is built. The assignment in Start() alone would
    // construct the second node while the first still held the same folder.
    node_.reset();
    Start();
  }
  // Opens the stored configuration afresh on each call, so the result is what is on disk at that
  // moment. Empty when the target isn't there, and also when the configuration can't be opened,
  // which fails the test as well.
  std::optional<storage_service::TargetRecord> Target() {
    std::string error;
    auto config = storage_service::ServiceConfig::Open(data_.path(), &error);
    EXPECT_TRUE(config) << error;
    return config ? config->Target(kNodeTarget) : std::nullopt;
  }
  // The CHAP names the configuration lets in to the node's target.
  std::vector<std::string> ChapNames() {
    std::string error;
    auto config = storage_service::ServiceConfig::Open(data_.path(), &error);
    EXPECT_TRUE(config) << error;
    std::vector<std::string> names;
    // A configuration that didn't open counts as one without permissions, so the loop never
    // dereferences a null pointer.
    for (const auto& permission : config ? config->ChapPermissions() : std::vector<storage_service::ChapPermission>{}) {
      if (permission.CoversTarget(kNodeTarget)) names.push_back(permission.local.name);
    }
    return names;
  }

  // Declared before node_, so it is destroyed after it: the folder outlasts the node working in it
  // even if TearDown() didn't reset the node.
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
};

TEST_F(NodeServiceTest, ATargetOfTheNodesDeviceKeepsItsChapAcrossARestart) {
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, false, 0), 0);
  EXPECT_EQ(response.GetParam("Device/DeviceName"), "demo");
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, kNodeTarget, "node", false, "", 0), 0);
  // The 0 returned by a facade call and IsOK() are separate checks: a request can be delivered and
  // answered, giving 0, and still be refused by the node.
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kNodeTarget, "demo", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  LVCommandBuilder permission("addPermission");
  permission.AddParam("TargetName", kNodeTarget);
  permission.AddParam("initiator", "*");
  permission.AddParam("chapName", "nodeuser");
  permission.AddParam("chapSecret", "nodesecret12");
  ASSERT_EQ(LumivaneFacade::SendCommand(host_, &response, permission.GetXml()), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  // Copied out now because later calls reuse `response`. The id is used again after the restart,
  // so the test also needs the node to keep permission ids.
  const std::string id = response.GetParam("Id");

  Restart();
  // Stops the test here if the target was lost, since the next line dereferences the result.
  ASSERT_TRUE(Target());
  EXPECT_EQ(Target()->luns.at(0), "demo");
  EXPECT_EQ(ChapNames(), std::vector<std::string>{"nodeuser"});
  // The same permission once more, this time as the restarted node reports it and not as the file
  // holds it.
  ASSERT_EQ(LumivaneFacade::GetListPermissions(host_, &response, 0), 0);
  EXPECT_EQ(response.GetParam("Permission/chapName"), "nodeuser");

  LVCommandBuilder removal("removePermission");
  removal.AddParam("Id", id);
  ASSERT_EQ(LumivaneFacade::SendCommand(host_, &response, removal.GetXml()), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  ASSERT_EQ(LumivaneFacade::RemoveDeviceFromTarget(host_, &response, kNodeTarget, "demo", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  // Read from disk while the node is still running, so both removals have to be stored by the time
  // they are answered. The target record itself stays; only its device and permission are gone.
  EXPECT_TRUE(ChapNames().empty());
  EXPECT_TRUE(Target()->luns.empty());
}

// The browser requests go to the one image-folder browser whether the client names it
// "FileBrowser" or "Vorlanset"; the answers are the browser's own texts.
TEST_F(NodeServiceTest, TheImageFolderBrowserAnswersUnderBothNames) {
  // Where the clients' "C:\images" lies on the server: the drive letter becomes a folder under
  // "volumes" in the data folder.
  const std::filesystem::path images = std::filesystem::path(data_.path()) / "volumes/C/images";
  // The module id is the same for both names; only "pluginname" varies. The lambda uses EXPECT
  // because googletest's ASSERT macros can't be used in a function that returns a value.
  const auto request = [&](const std::string& plugin, const std::string& function,
                           const std::string& path) {
    LVCommandBuilder command("control");
    command.SetModuleId("FileBrowser");
    command.AddParam("pluginname", plugin);
    command.AddParam("function", function);
    command.AddParam("dirname", path);
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::SendCommand(host_, &response, command.GetXml()), 0);
    EXPECT_TRUE(response.IsOK()) << function << " " << response.GetDescription();
    return response;
  };
  // Sends a command of its own, with "filename" in place of "dirname". The response is OK even
  // when the file is turned down; the verdict is the text in "CheckExists".
  const auto checkExists = [&](const std::string& plugin, const std::string& path) {
    LVCommandBuilder command("CheckExists");
    command.AddParam("filename", path);
    command.AddParam("pluginname", plugin);
    command.AddParam("function", "CheckExists");
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::SendCommand(host_, &response, command.GetXml()), 0);
    EXPECT_TRUE(response.IsOK()) << path << " " << response.GetDescription();
    return response.GetParam("CheckExists");
  };
  for (const std::string plugin : {"FileBrowser", "Vorlanset"}) {
    SCOPED_TRACE(plugin);
    // One folder per name, such as "C:\images\byVorlanset", so neither pass can succeed on what
    // the other left behind.
    const std::string folder = "C:\\images\\by" + plugin;
    EXPECT_EQ(request(plugin, "CreateDir", folder).GetParam("CreateDir"), "Completed");
    EXPECT_TRUE(std::filesystem::is_directory(images / ("by" + plugin)));
    EXPECT_NE(request(plugin, "ImageDirs", "").GetParam("ImageDirs"), "");
    // The folder must list with and without its trailing backslash. Inside this loop `images` is
    // the client's spelling and hides the server path of the same name.
    for (const char* images : {"C:\\images\\", "C:\\images"}) {
      EXPECT_NE(request(plugin, "ListDir", images).GetParam("Dir").find("by" + plugin),
                std::string::npos)
          << images;
    }
    EXPECT_EQ(checkExists(plugin, "D:\\elsewhere.img"), "Failed: invalid path provided");
    // The folder exists by now but the file doesn't, and the answer is the same text as for a path
    // outside the image folder.
    EXPECT_EQ(checkExists(plugin, folder + "\\new.img"), "Failed: invalid path provided");
    // This file doesn't exist either, yet the answer is about its extension, not its path.
    EXPECT_EQ(checkExists(plugin, "C:\\images\\disk.txt"),
              "Failed: file has invalid extension. Allowed extensions are: 'img,lvdsk'");
    // Has to follow the checks above, which still use the folder.
    EXPECT_EQ(request(plugin, "Delete", folder).GetParam("Delete"), "Completed");
    EXPECT_FALSE(std::filesystem::exists(images / ("by" + plugin)));
  }
  // Other requests of the image-file plug-in stay its own.
  LVCommandBuilder other("control");
  other.SetModuleId("FileBrowser");
  other.AddParam("pluginname", "Vorlanset");
  other.AddParam("function", "NoSuchRequest");
  other.AddParam("dirname", "");
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::SendCommand(host_, &response, other.GetXml()), 0);
  EXPECT_FALSE(response.IsOK());
}

// The browser suggests where images go by default: its image folder as clients name it, which
// lists and takes new folders; with the folder gone it has nothing to suggest, and says so.
TEST_F(NodeServiceTest, TheBrowserSuggestsItsImageFolderForTheStoragePool) {
  CLVResponse suggestion;
  // Set before the call; GetResultValue() takes no key of its own, so this names the value it is
  // to read.
  suggestion.SetResultKey("PathForDefaultStoragePool");
  ASSERT_EQ(LumivaneFacade::DetectDefaultStoragePoolPath(host_, &suggestion, 0), 0);
  ASSERT_TRUE(suggestion.IsOK()) << suggestion.GetDescription();
  const std::string path = suggestion.GetResultValue();
  EXPECT_EQ(path, "C:\\images");

  CLVResponse listing;
  listing.SetResultKey("ListDir");
  ASSERT_EQ(LumivaneFacade::GetListDir(host_, &listing, path + "\\", 0), 0);
  EXPECT_TRUE(listing.IsOK()) << listing.GetDescription();
  LVCommandBuilder create("cmdCreateDir");
  create.AddParam("filePath", path + "\\pool");
  CLVResponse made;
  ASSERT_EQ(LumivaneFacade::SendCommand(host_, &made, create.GetXml()), 0);
  EXPECT_TRUE(made.IsOK()) << made.GetDescription();
  const std::filesystem::path images = std::filesystem::path(data_.path()) / "volumes/C/images";
  EXPECT_TRUE(std::filesystem::is_directory(images / "pool"));

  // Also removes the "pool" folder made above, so it comes after every check that needs the image
  // folder. The node keeps running and has to notice the loss on the next request.
  std::filesystem::remove_all(images);
  CLVResponse none;
  none.SetResultKey("PathForDefaultStoragePool");
  ASSERT_EQ(LumivaneFacade::DetectDefaultStoragePoolPath(host_, &none, 0), 0);
  EXPECT_FALSE(none.IsOK()) << none.GetResultValue();
  EXPECT_NE(none.GetDescription().find("DetectDefaultStoragePoolPath"), std::string::npos)
      << none.GetDescription();
}

TEST_F(NodeServiceTest, TheServiceLogDownloadsAsItStandsOnTheServer) {
  ExpectServiceLogDownloads(host_, data_.path(), data_.path() + "/console/");
}

}  // namespace
