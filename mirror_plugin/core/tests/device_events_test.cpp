// The device's event queue and thread: which events each notification reports with which
// texts, the failover that a lost synchronisation link or a failed storage I/O starts, and the
// queue across stops and purges; and the reports' path to the service, which only logs what it
// cannot send.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/testing/scripted_partner.h"

namespace duplane::testing {
namespace {

using Texts = std::vector<std::string>;

class DeviceEventsTest : public ::testing::Test {
 protected:
  DeviceEventsTest() {
    partner_.lun().AnswerLinkProbes();
    std::string error;
    EXPECT_TRUE(partner_.Start(&error)) << error;
    node_ = device_->AddPartnerNode(kId, SYNCH_MIRROR, kPartnerTarget, partner_.port(),
                                    partner_.port(), 15, 1);
    EXPECT_TRUE(Eventually([&] { return node_->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC); }));
    EXPECT_TRUE(
        Eventually([&] { return node_->IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT); }));
    EXPECT_TRUE(Eventually([&] { return node_->GetSyncStatusIsActual(); }));
    EXPECT_EQ(device_->RunWaitEventThread(), 0u);
    // The links' own notices (each channel up) are handled before the test's.
    EXPECT_TRUE(Eventually([&] {
      const std::vector<uint16_t> events = device_->events();
      return std::count(events.begin(), events.end(), 777) == 2;
    }));
    device_->ClearEvents();
    logger_.Clear();
  }
  ~DeviceEventsTest() override {
    // The thread reports through the test device's recorder, which goes first.
    device_->StopWaitEventThread();
    device_.reset();
  }

  void Handle(const HANotification& event) { device_->AddEventToQueue(event); }
  // The reports after the first `from`, once the thread has handled what was queued.
  std::vector<uint16_t> ReportedAfter(size_t from, size_t expected) {
    EXPECT_TRUE(Eventually([&] { return device_->events().size() >= from + expected; }));
    const std::vector<uint16_t> all = device_->events();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }
  size_t LogCount(const std::string& text) {
    const std::vector<std::string> lines = logger_.lines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }

  static constexpr uint32_t kId = 5;
  CaptureLogger logger_;
  ScopedServiceLogger use_{&logger_};
  ScriptedPartner partner_;
  std::unique_ptr<DispatchDevice> device_ = std::make_unique<DispatchDevice>();
  CHAPartnerNode* node_ = nullptr;
};

TEST_F(DeviceEventsTest, EachNotificationReportsItsEventWithItsTexts) {
  const std::string target = device_->TargetName();
  struct Case {
    HANotification event;
    uint16_t code;
    Texts texts;
  };
  const Case cases[] = {
      {{HA_NN_PARTNER_NODE_SYNCHRONIZATION_STARTED, 0, 0, kId, HA_SYNC_TYPE_FULL},
       780,
       {target, "Full", kPartnerTarget}},
      {{HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED, 0, 0, kId, 0}, 781, {target, kPartnerTarget}},
      {{HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_SUCCESSFULLY, 0, 0, kId, 0},
       782,
       {target, kPartnerTarget}},
      {{HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_WITH_ERROR, 0, 0, kId, 0},
       783,
       {target, kPartnerTarget}},
      {{HA_NN_CONNECTION_ATTEMPT_AUTH_ERROR, 0, 0, kId, 0}, 814, {target, kPartnerTarget}},
      {{HA_NN_ALL_CHANNELS_BECOME_NOT_VALID, 0, 2, kId, 0},
       779,
       {target, "heartbeat", kPartnerTarget}},
  };
  for (const Case& c : cases) {
    const size_t before = device_->events().size();
    Handle(c.event);
    EXPECT_EQ(ReportedAfter(before, 1), std::vector<uint16_t>{c.code}) << c.code;
    EXPECT_EQ(device_->event_texts().back(), c.texts) << c.code;
  }
  // The heartbeat links lost start no failover.
  EXPECT_TRUE(device_->failures().empty());
}

TEST_F(DeviceEventsTest, ChannelsNotFoundAndUnknownPartnersReportNothing) {
  Handle({HA_NN_CHANNEL_BECOME_VALID, 77, 1, kId, 0});
  Handle({HA_NN_ALL_CHANNELS_BECOME_NOT_VALID, 0, 9, kId, 0});
  Handle({HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED, 0, 0, 42, 0});
  Handle({99, 0, 0, kId, 0});
  ASSERT_TRUE(Eventually([&] { return LogCount("unknown notification number") == 1; }));
  EXPECT_EQ(LogCount("Channel with ID = 77 is not found!"), 1u);
  EXPECT_EQ(LogCount("Partner node with ID = 42 is not found!"), 1u);
  // The manager not found is still logged, and reports nothing.
  EXPECT_EQ(LogCount("Event: HA_NN_ALL_CHANNELS_BECOME_NOT_VALID"), 1u);
  EXPECT_TRUE(device_->events().empty());
}

TEST_F(DeviceEventsTest, LostSynchronisationLinksStartTheFailover) {
  Handle({HA_NN_ALL_CHANNELS_BECOME_NOT_VALID, 0, 1, kId, 0});
  EXPECT_EQ(ReportedAfter(0, 1), std::vector<uint16_t>{779});
  EXPECT_TRUE(Eventually([&] { return device_->failures() == std::vector<uint32_t>{1}; }));
}

TEST_F(DeviceEventsTest, AFailedStorageIoShutsDownOnlyAnActiveNodeWithASynchronizedPartner) {
  Handle({HA_NN_STORAGE_IO_OPERATION_FAILED, 0, 0, 0, 0});
  ASSERT_TRUE(Eventually([&] { return LogCount("HA_NN_STORAGE_IO_OPERATION_FAILED") == 1; }));
  EXPECT_TRUE(device_->events().empty());

  device_->set_is_node_active(true);
  node_->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  const size_t before = device_->events().size();
  Handle({HA_NN_STORAGE_IO_OPERATION_FAILED, 0, 0, 0, 0});
  EXPECT_EQ(ReportedAfter(before, 1).front(), 790);
  EXPECT_TRUE(Eventually([&] { return !device_->get_is_node_active(); }));
  EXPECT_TRUE(Eventually(
      [&] { return partner_.lun().ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY) == 1; }));
}

TEST_F(DeviceEventsTest, EventsQueuedAcrossAStopAreHandledAfterTheRestart) {
  ASSERT_EQ(device_->StopWaitEventThread(), 0u);
  Handle({HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED, 0, 0, kId, 0});
  Handle({HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_SUCCESSFULLY, 0, 0, kId, 0});
  EXPECT_TRUE(device_->events().empty());
  ASSERT_EQ(device_->RunWaitEventThread(), 0u);
  EXPECT_EQ(device_->RunWaitEventThread(), 31u);
  EXPECT_EQ(ReportedAfter(0, 2), (std::vector<uint16_t>{781, 782}));
}

TEST_F(DeviceEventsTest, APurgeLeavesSignalsThatFindTheQueueEmpty) {
  ASSERT_EQ(device_->StopWaitEventThread(), 0u);
  Handle({HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED, 0, 0, kId, 0});
  Handle({HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED, 0, 0, 8, 0});
  device_->RemovePartnerEventsFromQueue(static_cast<int32_t>(kId));
  ASSERT_EQ(device_->RunWaitEventThread(), 0u);
  // Two signals, one event left (of partner 8, which is not there): the second sees
  // notification 0. Signals of the fixture's own start may still be pending too, so each wait
  // is for the effects of this test's events, not for a count of empty wake-ups.
  ASSERT_TRUE(Eventually([&] {
    return LogCount("unknown notification number") >= 1 && LogCount("Partner node with ID = 8 is not found!") == 1;
  }));

  ASSERT_EQ(device_->StopWaitEventThread(), 0u);
  const size_t empty_wakeups = LogCount("unknown notification number");
  Handle({HA_NN_CONNECTION_ATTEMPT_AUTH_ERROR, 0, 0, kId, 0});
  device_->RemovePartnerEventsFromQueue(-1);
  Handle({HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_SUCCESSFULLY, 0, 0, kId, 0});
  ASSERT_EQ(device_->RunWaitEventThread(), 0u);
  const auto reported = [&](uint16_t code) {
    const std::vector<uint16_t> events = device_->events();
    return std::count(events.begin(), events.end(), code);
  };
  ASSERT_TRUE(Eventually([&] {
    return LogCount("unknown notification number") > empty_wakeups && reported(782) == 1;
  }));
  const std::vector<uint16_t> events = device_->events();
  EXPECT_EQ(std::count(events.begin(), events.end(), 782), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), 781), 0);  // purged with its partner
  EXPECT_EQ(std::count(events.begin(), events.end(), 814), 0);  // purged with all
}

TEST_F(DeviceEventsTest, StatusesOutsideTheKnownValuesAreReportedAsUnknown) {
  node_->SetSyncStatus(9);
  device_->set_sync_status(9);
  const std::vector<uint16_t> events = device_->events();
  EXPECT_NE(std::find(events.begin(), events.end(), 768), events.end());
  EXPECT_EQ(events.back(), 772);
  EXPECT_EQ(device_->event_texts().back().size(), 1u);
}

uint32_t Refusing(void*, uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t*) { return 87; }

TEST_F(DeviceEventsTest, ReportsThatCannotReachTheServiceOnlyLog) {
  CHADevice& device = *device_;
  EXPECT_EQ(device.CHADevice::ReportEventA(781, {"a", "b"}), -1);
  EXPECT_EQ(LogCount("Callback is not initiatlized by service!"), 1u);
  ASSERT_EQ(CHADevice::initialize_module(&logger_, &Refusing, this, HA_TRANSPORT_INTERNAL, 0, 0),
            0u);
  EXPECT_EQ(device.CHADevice::ReportEventA(1030, {}), -1);
  EXPECT_EQ(LogCount("Unknown event code 1030!"), 1u);
  EXPECT_EQ(device.CHADevice::ReportEventA(781, {"a", "b"}), -1);
  EXPECT_EQ(LogCount("Error reporting event to service! Error code 87."), 1u);
  CHADevice::DeinitializeModule();
}

}  // namespace
}  // namespace duplane::testing
