// The console's requests to a mirrored device, built from its transform table and sent through
// the real service (a whole node in the test's process) to the loaded mirror plug-in: each
// reaches the handler it names there, which answers under its own request name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/tests/console_for_tests.h"
#include "console/model/testing/logged_in_node.h"
#include "console/model/testing/mirrored_device.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"

namespace {

constexpr char kDevice[] = "Duplane1";
constexpr char kTarget[] = "iqn.2026-12.local.lumivane:names";

class MirrorRequestNames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }

  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    ASSERT_TRUE(console_testing::AddMirroredDevice(host_, kDevice, kTarget, node_->iscsi_port()));
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    node_.reset();
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
};

// The answers are the handlers' own for a device without reachable partners.
TEST_F(MirrorRequestNames, EachOfTheConsolesFormsReachesItsHandler) {
  constexpr char kCannot[] = "Failed: operation cannot be completed.";
  constexpr char kNoPartner[] = "Failed: can't find available or valid partner for synchronization.";
  // The first initial synchronisation request starts it, the later ones answer its state:
  // running, or done once the single node has declared itself synchronized. The clearing comes
  // first: once the node has gone into service a plain clearing is refused, and the first
  // request puts it there at a moment of its own.
  constexpr char kStarted[] = "Pending or Completed";
  const struct {
    const char* command;
    std::vector<std::pair<const char*, const char*>> parameters;
    const char* handler;
    const char* answer;
  } cases[] = {
      {"cmdGetHADisksInfo", {}, "DisksInfo", "Completed"},
      {"SetDelayForSynchronization", {{"delay", "250"}}, "SetDelayForSynchronization", "Completed"},
      // A size below the device's own is refused by the handler.
      {"cmdReserveExtendHAFile", {{"size", "8"}}, "Reserve", kCannot},
      {"cmdResizeExtendHAFile", {{"size", "8"}}, "Resize", kCannot},
      {"fullSyncImageWithHAPartner", {{"partnerTargetName", "iqn.local"}}, "Synchronize", kNoPartner},
      {"fastSyncImageWithHAPartner", {{"partnerTargetName", "iqn.local"}}, "Synchronize", kNoPartner},
      // Without a partner the request still names itself: the handler picks the partner.
      {"fullSyncImageWithHAPartner", {}, "Synchronize", kNoPartner},
      {"clearDuplanes", {}, "InitSynchronize", kStarted},
      {"notSyncDuplanes", {}, "InitSynchronize", kStarted},
      {"syncDuplanesFrom", {{"TargetName", "iqn.local"}, {"SynchType", "1"}}, "InitSynchronize", kStarted},
      {"syncDuplanesFromSource", {{"sourceTargetName", "iqn.local"}}, "InitSynchronize", kStarted},
      // The partner named is not one of the device's.
      {"setHANodeCHAP",
       {{"login", "node1"}, {"password", "secret12345678"}, {"type", "Chap"}, {"partnerTargetName", "iqn.other"}},
       "AuthChapChange", kCannot},
      // The two steps of connecting the device to the local host: the mount starts on the single
      // node, and no task of the second step's id runs.
      {"DeviceMountAllGetID", {}, "Status", kStarted},
      {"DeviceMountAll", {{"CmdId", "7"}}, "Status", "Failed: unknown command ID."},
      // No task of that id runs on the device.
      {"getDeviceOperationStatus", {{"operationID", "7"}}, "Status", "Failed: unknown operation ID."},
      // One channel; the partner named is not one of the device's.
      {"addRemovePartnerInterface",
       {{"action", "add"}, {"partnerTargetName", "iqn.other"}, {"channelType", "sync"}, {"address", "127.0.0.9"},
        {"port", "3260"}, {"priority", "1"}},
       "AddRemovePartnerInterface", kCannot},
      // The handler takes the partner's description and refuses a partner no node serves.
      {"cmdAddPartner",
       {{"partnerTargetName", "iqn.2026-12.local.lumivane:names-partner"}, {"partnerHost", "127.0.0.9"},
        {"partnerPort", "3260"}, {"syncInterface", "127.0.0.9"}, {"heartbeatInterface", "127.0.0.9"},
        {"priority", "1"}},
       "AddPartner", kCannot},
  };
  for (const auto& c : cases) {
    LVCommandBuilder command(c.command);
    command.AddParam("deviceID", kDevice);
    for (const auto& [name, value] : c.parameters) command.AddParam(name, value);
    CLVResponse reply;
    reply.SetResultKey(c.handler);
    ASSERT_EQ(LumivaneFacade::SendCommand(host_, &reply, command.GetXml()), 0) << c.command;
    if (c.answer == kStarted) {
      EXPECT_TRUE(reply.GetResultValue() == "Pending" || reply.GetResultValue() == "Completed")
          << c.command << ": " << reply.GetCode() << " '" << reply.GetResultValue() << "' "
          << reply.GetDescription() << reply.GetRawBody();
      continue;
    }
    EXPECT_EQ(reply.GetResultValue(), c.answer) << c.command << ": " << reply.GetCode() << " " << reply.GetRawBody();
  }
}

// The module's requests on an image named by "-file", without a device.
TEST_F(MirrorRequestNames, TheModulesFormsReachTheirHandlers) {
  const std::string image = std::string("C:\\images\\") + kDevice + ".img";
  const struct {
    const char* command;
    std::vector<std::pair<const char*, std::string>> parameters;
    const char* handler;
    const char* answer;
  } cases[] = {
      {"checkDuplaneHeader", {{"file", image}}, "CheckHAHeader", "Valid"},
      {"checkOldHAHeader", {{"file", image}}, "CheckOldHAHeader", "Completed"},
      {"createDuplaneFile", {{"file", "images\\new.img"}, {"size", "4"}}, "CreateImage", "Completed"},
      // The image made above is there now: the handler refuses to make it again.
      {"createDuplaneFile", {{"file", "images\\new.img"}, {"size", "4"}}, "CreateImage", nullptr},
      // A header over that image for a local node and one partner, with the console's keys.
      {"prepareHADevice",
       {{"partnerVorlanset", "images\\new.lvdsk"}, {"storageName", "images\\new.img"}, {"size", "4"},
        {"partnerPriority", "#p0=1;#p1=0"}, {"serialID", "SERIAL1"},
        {"partnerTargetName", "#p0=iqn.2026-12.local.lumivane:l;#p1=iqn.2026-12.local.lumivane:p"},
        {"syncInterface", "#p0=127.0.0.1;#p1=127.0.0.2"}, {"heartbeatInterface", "#p1=127.0.0.3"},
        {"IsAutoSynchEnabled", "yes"}},
       "CreateHeader", "Completed"},
  };
  for (const auto& c : cases) {
    LVCommandBuilder command(c.command);
    for (const auto& [name, value] : c.parameters) command.AddParam(name, value);
    CLVResponse reply;
    reply.SetResultKey(c.handler);
    ASSERT_EQ(LumivaneFacade::SendCommand(host_, &reply, command.GetXml()), 0) << c.command;
    if (c.answer != nullptr) {
      EXPECT_EQ(reply.GetResultValue(), c.answer) << c.command << ": " << reply.GetRawBody();
    } else {
      EXPECT_EQ(reply.GetResultValue().rfind("Failed", 0), 0u) << c.command << ": " << reply.GetRawBody();
    }
  }
}

// Requests the plug-in has no counterpart of keep their unknown-command answer, which the
// reply reader takes as the request's failure.
TEST_F(MirrorRequestNames, ARequestThePluginCannotServeAnswersUnknownCommand) {
  for (const char* name : {"switchActiveMirror", "cmdGetPartnerServerAuthParams"}) {
    LVCommandBuilder command(name);
    command.AddParam("deviceID", kDevice);
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::SendCommand(host_, &reply, command.GetXml()), 0) << name;
    EXPECT_EQ(reply.GetCode(), 101) << name << ": " << reply.GetRawBody();
    EXPECT_FALSE(reply.IsSucceeded()) << name;
    EXPECT_EQ(reply.GetDescription(), "Failed: operation cannot be completed.") << name;
  }
}

}  // namespace
