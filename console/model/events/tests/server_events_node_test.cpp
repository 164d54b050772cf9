// A server's events read from a whole storage node on loopback in the test's process, through
// the real control client: the node's start event and a device added through the facade come
// back with their texts, loaded at once and queried from a UID on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/model/events/event_codes.h"
#include "console/model/events/server_event_descriptor.h"
#include "console/model/events/server_events_reader.h"
#include "console/model/events/tests/english_texts.h"
#include "console/model/server_events.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/os/file_system.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/config/record_file.h"
#include "platform/storage_service/control/commands/event_log.h"

namespace {

using storage_service::control::EventCode;

class ServerEventsNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseEnglishTexts();
    CLVConnectTransformTo::LoadTable();
  }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    node_.reset();
  }
  void AddDevice(const std::string& name) {
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, name, "C:\\" + name + ".img", 8));
  }
  ServerEventDescriptor Event(IServerEventsReader& reader, int32_t index) {
    ServerEventDescriptor event;
    EXPECT_TRUE(reader.GetEvent(static_cast<uint32_t>(index), event)) << index;
    return event;
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
};

TEST_F(ServerEventsNodeTest, TheStartEventAndAnAddedDeviceAreLoadedAndQueriedFromAUid) {
  AddDevice("events1");
  ServerEvents events;
  EXPECT_FALSE(events.IsLoaded());
  ASSERT_TRUE(events.Load(host_));
  EXPECT_TRUE(events.IsLoaded());
  IServerEventsReader* reader = events.GetReader();
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(reader->GetEventCount(), 2);
  const ServerEventDescriptor started = Event(*reader, 0);
  EXPECT_EQ(started.GetCode(), 257u);
  EXPECT_EQ(started.GetMessage(), "The service has started");
  EXPECT_EQ(started.GetSeverity(), 1);
  EXPECT_FALSE(started.GetTime().empty());
  const ServerEventDescriptor added = Event(*reader, 1);
  EXPECT_EQ(added.GetCode(), 274u);
  EXPECT_EQ(added.GetMessage(), "Device events1 added without a target");
  EXPECT_GT(added.GetUID(), started.GetUID());

  // From the added device's UID on: that one again, then a second device.
  AddDevice("events2");
  ASSERT_TRUE(events.Query(host_, static_cast<int32_t>(added.GetUID()), false));
  ASSERT_EQ(reader->GetEventCount(), 2);
  EXPECT_EQ(Event(*reader, 0).GetUID(), added.GetUID());
  EXPECT_EQ(Event(*reader, 1).GetMessage(), "Device events2 added without a target");
  // UID 0 asks for the day's events: the period comes with them.
  ASSERT_TRUE(events.Query(host_, 0, false));
  EXPECT_EQ(reader->GetEventCount(), 3);
  EXPECT_EQ(reader->GetIntervalBegin().size(), std::string("2026-01-01_00:00:00").size());
  EXPECT_TRUE(events.IsLoaded()) << "a query leaves the load state";
}

TEST_F(ServerEventsNodeTest, AStoppedNodeLeavesTheLoadStateAndAQueryIsNotCarried) {
  ServerEvents events;
  node_.reset();
  EXPECT_FALSE(events.Load(host_));
  EXPECT_EQ(events.GetLoadState(), 0);
  EXPECT_FALSE(events.Query(host_, 5, false));
  EXPECT_EQ(events.GetReader()->GetEventCount(), 0);
}

// A node whose event numbers have passed 2^31: the first event it records at its start is UID
// 2147483648, which a signed 32-bit key would send as a day back.
class ServerEventsNodeWithHighUidsTest : public ServerEventsNodeTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(os::MakeFolders(data_.path() + "/config"), os::kErrorSuccess);
    std::string error;
    ASSERT_TRUE(storage_service::WriteRecords(data_.path() + "/config/control.conf", "control",
                                              {{"value", "counter.events", "2147483647"}}, &error))
        << error;
    ServerEventsNodeTest::SetUp();
  }
};

TEST_F(ServerEventsNodeWithHighUidsTest, AQueryFromAUidAboveTwoToTheThirtyFirstAsksFromThatUid) {
  AddDevice("high");
  ServerEvents events;
  ASSERT_TRUE(events.Query(host_, 2147483648u, false));
  IServerEventsReader* reader = events.GetReader();
  ASSERT_EQ(reader->GetEventCount(), 2) << "the start and the device, not a day long ago";
  EXPECT_EQ(Event(*reader, 0).GetUID(), 2147483648u);
  EXPECT_EQ(Event(*reader, 1).GetMessage(), "Device high added without a target");
  ASSERT_TRUE(events.Query(host_, 2147483649u, false));
  EXPECT_EQ(reader->GetEventCount(), 1);
}

TEST(ServerEventsCodesOfTheService, EveryCodeTheServiceRecordsHasItsText) {
  const EventCode recorded[] = {EventCode::kSystemError, EventCode::kServiceStarted,
                                EventCode::kServiceStopped, EventCode::kDeviceAdded,
                                EventCode::kDeviceCreateFailed, EventCode::kDeviceRemoved,
                                EventCode::kInitiatorDisconnected, EventCode::kTargetAdded,
                                EventCode::kTargetAddedEmpty, EventCode::kTargetRemoved,
                                EventCode::kDeviceAddedNoTarget};
  for (const EventCode code : recorded) {
    EXPECT_NE(FindEventCode(static_cast<uint32_t>(code)), nullptr) << static_cast<uint32_t>(code);
  }
}

}  // namespace
