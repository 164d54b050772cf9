// The mirrored-device plug-in's warnings on CHAP permission changes, with the shipped
// descriptions loaded and the permissions added and removed through the controller against the
// storage service's own command handlers (behind the scripted peer).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/plugins/mirror/tests/descriptions_over_peer.h"
#include "control_client/facade/facade_commands.h"

namespace {

constexpr char kPlainTarget[] = "iqn.2026-12.local.lumivane:plain";
constexpr char kMirrorTarget[] = "iqn.2026-12.local.lumivane:mirror";
constexpr char kTargetWarning[] = "The target's CHAP permissions have changed. Change the partners' "
                                  "authentication settings of the mirrored devices on this server too.";
constexpr char kHostWarning[] = "The server's CHAP permissions have changed. Change the partners' "
                                "authentication settings of the mirrored devices on this server too.";

SharedPtr<Permission> Chap(const std::string& target, const std::string& name) {
  return SharedPtr<Permission>(
      new Permission("", target, CHAPAuthenticationDescriptor(name, "secret12345678", "", "")));
}

class PermissionWarnings : public DescriptionsOverPeer {
 protected:
  void SetUp() override {
    DescriptionsOverPeer::SetUp();
    for (const char* target : {kPlainTarget, kMirrorTarget}) {
      CLVResponse reply;
      ASSERT_EQ(LumivaneFacade::AddTarget(host_, &reply, target, "", false, "", 0), 0);
      ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    }
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  }

  // A device on the mirror target as the server reports a mirrored device.
  void AttachMirroredDevice() {
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceId", "ha1");
    device->SetParameter("TargetName", kMirrorTarget);
    device->SetParameter("DeviceType", "DU PLANE");
    connection_->FindTarget(kMirrorTarget)->GetDevices()->push_back(device);
  }
  // The plain target as the console holds it after a refresh of the permissions.
  SharedPtr<Target> Plain() {
    EXPECT_TRUE(controller_.RefreshPermissions(host_));
    return connection_->FindTarget(kPlainTarget);
  }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> texts;
    for (const auto& shown : script_.task_dialogs_shown()) texts.push_back(shown.content);
    return texts;
  }
};

TEST_F(PermissionWarnings, ATargetWithoutChapPermissionWarnsOnTheFirstAdditionAndEveryRemoval) {
  AttachMirroredDevice();
  ASSERT_TRUE(controller_.AddPermission(host_, Plain(), Chap(kPlainTarget, "initiator1")));
  EXPECT_EQ(Warnings(), std::vector<std::string>{kTargetWarning});

  // Once the console lists one, another addition does not warn.
  ASSERT_TRUE(controller_.AddPermission(host_, Plain(), Chap(kPlainTarget, "initiator2")));
  EXPECT_EQ(Warnings().size(), 1u);

  const SharedPtr<Target> target = Plain();
  ASSERT_TRUE(controller_.RemovePermission(host_, target, target->GetPermissions()->front(), false, true, false));
  EXPECT_EQ(Warnings(), (std::vector<std::string>{kTargetWarning, kTargetWarning}));
}

TEST_F(PermissionWarnings, AServerWidePermissionWarnsWithTheHostText) {
  AttachMirroredDevice();
  ASSERT_TRUE(controller_.AddPermission(host_, SharedPtr<Target>(), Chap("", "everyone1")));
  EXPECT_EQ(Warnings(), std::vector<std::string>{kHostWarning});
}

TEST_F(PermissionWarnings, AServerWhoseTargetsCarryNoMirroredDeviceIsNotWarned) {
  // A mirrored device that belongs to no target is not looked at.
  SharedPtr<Device> detached(new Device());
  detached->SetParameter("DeviceType", "Du Plane");
  connection_->GetDevices()->push_back(detached);
  ASSERT_TRUE(controller_.AddPermission(host_, Plain(), Chap(kPlainTarget, "initiator1")));
  const SharedPtr<Target> target = Plain();
  ASSERT_TRUE(controller_.RemovePermission(host_, target, target->GetPermissions()->front(), false, true, false));
  ASSERT_TRUE(controller_.AddPermission(host_, SharedPtr<Target>(), Chap("", "everyone1")));
  EXPECT_TRUE(Warnings().empty());
}

}  // namespace
