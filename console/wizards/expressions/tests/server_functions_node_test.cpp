// The functions that ask the server, against a whole storage node in this process (with the
// mirror plug-in, whose image-folder browser answers "CheckExists"), reached through the real
// control client on loopback: targets and devices made through the facade, files made in the
// node's image folder, and the node stopped under an evaluation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "console/wizards/expressions/tests/expression_test_support.h"
#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/network/iqn_names.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"

namespace {

using expressions_testing::Evaluated;
using expressions_testing::kAdmittedModule;


class ServerFunctionsNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    expressions_testing::PrepareConsole();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  }
  void SetUp() override {
    // The image files' type, of a module that the default product admits.
    FreeDeviceTypesRegistry();
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "1", {}, "Image file", false)),
        kAdmittedModule);
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    SetFrontController(&controller_);
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    context_.SetParameterValue("CurrentHostIP", host_.GetIPAddressText());
    context_.SetParameterValue("CurrentHostPort", std::to_string(node_->control_port()));
  }
  void TearDown() override {
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    node_.reset();
    FreeDeviceTypesRegistry();
  }

  std::string Call(const std::string& call) { return Evaluated("[=" + call + "=]", &context_); }
  void AddTarget(const std::string& name, const std::string& alias) {
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, name, alias, false, "", 0), 0);
    ASSERT_TRUE(response.IsOK()) << name << ": " << response.GetDescription();
  }
  void AddTargetWithAlias(const std::string& alias) {
    AddTarget(std::string("iqn.2026-12.local.lumivane:test-").append(alias), alias);
  }
  void AddImageDevice(const std::string& name) {
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, name, "C:\\" + name + ".img", 1));
  }
  // A file or folder in the node's image folder C:\images.
  void MakeInImageFolder(const std::string& name, bool folder) {
    const std::filesystem::path path = std::filesystem::path(data_.path()) / "volumes/C/images" / name;
    if (folder) {
      ASSERT_TRUE(std::filesystem::create_directories(path)) << path;
    } else {
      std::ofstream(path) << "image";
      ASSERT_TRUE(std::filesystem::exists(path)) << path;
    }
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  ConsoleFrontController controller_;
  WizardExecutionContext context_;
};

TEST_F(ServerFunctionsNodeTest, TargetAliasesTakeTheNextNumberOrThePreferredFreeAlias) {
  EXPECT_EQ(Call("generateTargetAlias(disk)"), "disk1");
  AddTargetWithAlias("disk1");
  AddTargetWithAlias("disk7");
  AddTargetWithAlias("diskette");
  EXPECT_EQ(Call("generateTargetAlias(disk)"), "disk8");
  EXPECT_EQ(Call("generateTargetAlias(disk,mydisk)"), "mydisk");
  AddTargetWithAlias("MyDisk");
  EXPECT_EQ(Call("generateTargetAlias(disk,mydisk)"), "disk8") << "the alias is used, in another case";
  // A target named as the console names the preferred alias's target uses it too.
  AddTarget(MakeIqn("other", host_.GetIPAddressText()), "unrelated");
  EXPECT_EQ(Call("generateTargetAlias(disk,other)"), "disk8");
  EXPECT_EQ(Call("generateTargetAlias(disk,third)"), "third");

  AddTargetWithAlias("t");
  AddTargetWithAlias("t_1");
  EXPECT_EQ(Call("generateTargetAliasNumericSuffix(x,t)"), "t_2");
  EXPECT_EQ(Call("generateTargetAliasNumericSuffix(x,u)"), "u");
  EXPECT_EQ(Call("generateTargetAliasNumericSuffix(x)"), "_1");
}

TEST_F(ServerFunctionsNodeTest, TargetIdsByNameIgnoringCase) {
  AddTargetWithAlias("idtest");
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::GetListTargets(host_, &response, 0), 0);
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(host_);
  connection->SetTargets(response.GetXmlText());
  const SharedPtr<Target> target = connection->FindTarget("iqn.2026-12.local.lumivane:test-idtest");
  ASSERT_NE(target.Get(), nullptr) << response.GetXmlText();
  ASSERT_FALSE(target->GetTargetId().empty());
  EXPECT_EQ(Call("getTargetID(IQN.2026-12.LOCAL.LUMIVANE:TEST-IDTEST)"), target->GetTargetId());
  EXPECT_EQ(Call("getTargetID(iqn.2026-12.local.lumivane:nothing)"), "");
  EXPECT_EQ(Call("getTargetID()"), "");
}

TEST_F(ServerFunctionsNodeTest, DeviceNamesTakeTheNextNumberOfTheListedDevices) {
  EXPECT_EQ(Call("generateDeviceName(disk)"), "disk1");
  AddImageDevice("disk3");
  AddImageDevice("disk12");
  AddImageDevice("diskette");
  EXPECT_EQ(Call("generateDeviceName(disk)"), "disk13");
  EXPECT_EQ(Call("generateDeviceName(disk12)"), "disk121") << "a name must be longer than the prefix";
}

TEST_F(ServerFunctionsNodeTest, FoldersAndFilesAreCheckedInTheImageFolders) {
  EXPECT_EQ(Call("generateNewDeviceFolder()"), "");
  // Outside the image folders every path is invalid: the first candidate is free.
  EXPECT_EQ(Call("generateNewDeviceFolder(D:\\)"), "Storage1");
  EXPECT_EQ(Call("generateNewDeviceFolder(C:\\images)"), "Storage1");
  MakeInImageFolder("Storage1", true);
  MakeInImageFolder("Storage2", true);
  EXPECT_EQ(Call("generateNewDeviceFolder(C:\\images)"), "Storage3");
  EXPECT_EQ(Call("generateNewDeviceFolder(C:\\images\\,Storage)"), "Storage3");
  EXPECT_EQ(Call("generateNewDeviceFolder(C:\\images,Pool)"), "Pool1");

  EXPECT_EQ(Call("generateDeviceFileNumericSuffix(C:\\images,disk,.img)"), "C:\\images\\disk.img");
  MakeInImageFolder("disk.img", false);
  MakeInImageFolder("disk_1.img", false);
  EXPECT_EQ(Call("generateDeviceFileNumericSuffix(C:\\images,disk,.img)"), "C:\\images\\disk_2.img");
  EXPECT_EQ(Call("generateDeviceFileNumericSuffix(C:\\images\\,disk,.img)"), "C:\\images\\disk_2.img");
  EXPECT_EQ(Call("generateDeviceFileNumericSuffix(C:\\images,disk)"), "");
  EXPECT_EQ(Call("generateDeviceFileNumericSuffix([''],disk,.img)"), "");
  // The browser counts a file of an extension it does not serve as present: the search gives
  // up after its candidates instead of running on.
  EXPECT_EQ(Call("generateDeviceFileNumericSuffix(C:\\images,disk,.txt)"), "");
}

TEST_F(ServerFunctionsNodeTest, StorageAliasesAvoidTargetsAndPoolFiles) {
  // Without a pool folder nothing is checked on disk.
  EXPECT_EQ(Call("generateStorageAlias(FileBrowser,img)"), "Storage1");
  GetConnectionsStorage().FindConnection(host_)->GetAdvancedServerOptions()->SetDefaultStoragePoolPath("C:\\images");
  MakeInImageFolder("Storage1.img", false);
  EXPECT_EQ(Call("generateStorageAlias(FileBrowser,img)"), "Storage2");
  AddTargetWithAlias("Storage2");
  EXPECT_EQ(Call("generateStorageAlias(FileBrowser,img)"), "Storage3");
  EXPECT_EQ(Call("generateStorageAlias(FileBrowser,img,Mine)"), "Mine");
  EXPECT_EQ(Call("generateStorageAlias(FileBrowser,img,Storage1)"), "Storage3");
  EXPECT_EQ(Call("generateL2CacheStorageAlias(FileBrowser,img)"), "L2Storage1");
  MakeInImageFolder("VTL1.img", false);
  EXPECT_EQ(Call("generateVTLStorageAlias(Vorlanset,img)"), "VTL2");
  EXPECT_EQ(Call("generateStorageAlias()"), "") << "the plug-in name is needed";
}

// The node goes away under an evaluation: the first command that gets no reply is reported,
// the user is told once, and every server function of the expression yields the empty text.
TEST_F(ServerFunctionsNodeTest, AStoppedServiceIsReportedOnceAsALostConnection) {
  ui::testing::ModalScript script;  // closes the error by its close box: no reconnect
  node_->Stop();
  EXPECT_EQ(Evaluated("[=generateTargetAlias(disk)=][=generateDeviceName(d)=][=generateNewDeviceFolder(C:\\)=]",
                      &context_),
            "");
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content,
            std::string("Connection to ").append(host_.GetValueText()).append(" has been lost"));
  EXPECT_FALSE(LumivaneFacade::IsConnected(host_));
  EXPECT_EQ(GetConnectionsStorage().FindConnection(host_)->GetState(), 1);
}

}  // namespace
