// A device's information gathered while its partner, a scripted node over a real login, holds
// its answer to the request for its node information: the module's other requests are answered
// meanwhile, and the information comes once the partner answers.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/core/tests/header_backed_device.h"
#include "mirror_plugin/entry/device_information.h"
#include "mirror_plugin/entry/device_list.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {
namespace {

// Long enough for an answer on a machine under any load. A request held by the information
// would be answered only once the information ends: when the partner answers, which the test
// lets it do only after this, or when the partner command runs out of time.
constexpr auto kHeldInformationLimit = std::chrono::seconds(30);

class HeldInformationTest : public testing::HeaderBackedDeviceTest {
 protected:
  void SetUp() override {
    HeaderBackedDeviceTest::SetUp();
    Devices().Clear();
  }
  void TearDown() override {
    if (listed_ != nullptr) {
      std::unique_ptr<DeviceDescriptor> descriptor;
      {
        std::unique_lock hold(Devices().lock());
        descriptor = Devices().UnlinkWhenUnused(listed_, hold);
      }
      if (descriptor) {
        EXPECT_EQ(descriptor->device->CloseDevice(descriptor.get(), 0), 0u);
      }
    }
    Devices().Clear();
    HeaderBackedDeviceTest::TearDown();
  }
  // The created device listed as the module lists the devices it opens, and a listed one
  // beside it that is not open.
  void List() {
    auto descriptor = MakeDeviceDescriptor("m", 0, kHeaderPath, DeviceFlags{}, "plain1");
    descriptor->device = std::move(device_);
    listed_ = descriptor.get();
    auto other = MakeDeviceDescriptor("other", 0, "C:\\images\\other.img", DeviceFlags{}, "");
    other_ = other.get();
    std::lock_guard hold(Devices().lock());
    Devices().PushFront(std::move(other));
    Devices().PushFront(std::move(descriptor));
  }

  DeviceDescriptor* listed_ = nullptr;
  DeviceDescriptor* other_ = nullptr;
};

TEST_F(HeldInformationTest, OtherRequestsAreAnsweredWhileADevicesPartnerHoldsItsInformation) {
  ASSERT_NO_FATAL_FAILURE(Create({"iqn.2026-12.local.lumivane:p1"}));
  ASSERT_NO_FATAL_FAILURE(List());
  uint32_t needed = 0;
  ASSERT_EQ(GetDeviceInfo(listed_, nullptr, &needed), ssc::kStatusBufferTooSmall);

  lun(0).HoldControl(COMMAND_HA_GET_PARTNER_NODE_INFO);
  std::vector<uint8_t> answer(needed);
  uint32_t used = needed;
  std::future<ssc::Status> information = std::async(std::launch::async, [&] {
    return GetDeviceInfo(listed_, answer.data(), &used);
  });
  ASSERT_TRUE(Eventually([&] { return lun(0).Held() > 0; }));

  std::future<void> requests = std::async(std::launch::async, [&] {
    uint32_t length = 0;
    EXPECT_EQ(List_EnumerateDevices(nullptr, &length), ssc::kStatusBufferTooSmall);
    length = 0;
    EXPECT_EQ(GetDeviceInfo(other_, nullptr, &length), ssc::kStatusBufferTooSmall) << "a listed device";
    EXPECT_GT(length, 0u);
  });
  const bool answered = requests.wait_for(kHeldInformationLimit) == std::future_status::ready;
  EXPECT_TRUE(answered) << "the requests waited for the held information";
  EXPECT_NE(information.wait_for(std::chrono::seconds(0)), std::future_status::ready)
      << "the requests were answered only once the information had ended";
  lun(0).ReleaseHeld();
  requests.get();
  EXPECT_EQ(information.get(), ssc::kStatusSuccess);
  const auto entry = ssc::ReadDeviceEntry(answer.data(), used);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "m");
}

}  // namespace
}  // namespace duplane
