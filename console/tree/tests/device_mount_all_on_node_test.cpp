// Connecting a mirrored device to the local host on a whole storage node in the test's process:
// the request reaches the device's mirror plug-in through the service's control command, and
// the plug-in's refusal of a device without synchronised partners is what the user is shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/view_recorder.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_types_registry.h"
#include "console/model/testing/logged_in_node.h"
#include "console/model/testing/mirrored_device.h"
#include "console/services/notifications/notification_manager.h"
#include "console/tree/snapin_device.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/testing/modal_script.h"

namespace {

// Runs the console's mount command against a storage node living in this process and checks the
// message that ends it. The fixture registers the mirror device type, starts the node, adds one
// mirrored device to it and lists the node's host as a connected server. The test then reloads the
// server's devices, finds the mirror by this name and sends the command through its tree item. The
// front controller, the device types and the facade are process-wide, so the fixture sets them up
// and takes them down around the test.
constexpr char kMirror[] = "HAImage1";

class DeviceMountAllOnNode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    // Emptied first, so that the mirror type added next does not join types another test of the
    // process left behind.
    FreeDeviceTypesRegistry();
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("HAImage", 0, "Duplane", "Duplane", {}, "Mirror", false)),
        SnapinDevice::kMirrorModule);
    LumivaneFacade::Initialise(Profile::kConsole);
    // Fills node_ and host_, which the next lines read: the mirror is added through host_ and
    // takes the node's iSCSI port.
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    ASSERT_TRUE(console_testing::AddMirroredDevice(host_, kMirror, "iqn.2026-12.local.lumivane:mount", node_->iscsi_port()));
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    controller_.SetMainFrame(&views_);
    SetFrontController(&controller_);
  }
  void TearDown() override {
    // The controller and the recorder are fixture members, so the pointers to them are cleared
    // before they are destroyed.
    SetFrontController(nullptr);
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    // The node is still running while the client side shuts down; it is released after that.
    LumivaneFacade::Shutdown();
    node_.reset();
    FreeDeviceTypesRegistry();
  }

  // The plug-in's refused status is asked its 60 times without waiting out the 30 s between them.
  CWaitForCompletion3::ScopedPause shortPauses_{1};
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  ConsoleFrontController controller_;
  ViewRecorder views_;
};

TEST_F(DeviceMountAllOnNode, TheMirrorPluginsRefusalIsShownWithItsDescription) {
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(host_);
  const SharedPtr<Device> mirror = connection->FindDevice(kMirror);
  ASSERT_NE(mirror.Get(), nullptr);
  ASSERT_FALSE(mirror->GetDeviceId().empty());
  ui::testing::ModalScript script;
  // One answer for each wait dialog, the start request's and the status request's; the refusal is
  // a task dialog and is counted apart.
  script.AnswerDialog([](ui::Dialog&) {});
  script.AnswerDialog([](ui::Dialog&) {});
  EXPECT_TRUE(GetSnapinsStorage().CreateDeviceItem(connection, mirror)->OnCommand(SnapinDevice::kMountAllCommand));
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Failed: Mount error on the current node side.");
  EXPECT_EQ(views_.Count("UpdateHostItem"), 0u) << "the connection stays";
}

}  // namespace
