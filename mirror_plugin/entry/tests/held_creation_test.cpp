// A device creation held inside its own work (the service withholds its answer to the setup
// options the device asks for while it opens its header) over the real image-file device in
// the plug-in host: the module's other requests are answered meanwhile, a second creation of
// the same name or file is refused at once, the file being opened counts as open, and the held
// creation, let go, is listed like any other.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/browser/image_folders.h"
#include "mirror_plugin/core/tests/image_device_host.h"
#include "mirror_plugin/entry/device_creation.h"
#include "mirror_plugin/entry/device_information.h"
#include "mirror_plugin/entry/device_list.h"
#include "mirror_plugin/entry/module_settings.h"
#include "mirror_plugin/header/header_creation.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/service_callback.h"
#include "platform/storage_service/plugin_api/status.h"
#include "tests/support/loopback_block.h"

namespace duplane {
namespace {

constexpr uint64_t kMiB = 1u << 20;
// Long enough for an answer on a machine under any load; a request held by the creation is
// held until the creation is let go, which the test does only after this.
constexpr auto kAnswerLimit = std::chrono::seconds(30);

// The service's callback, passed through, except that a device's request for the setup
// options waits while the gate is shut.
class SetupOptionsGate {
 public:
  void Shut() {
    std::lock_guard hold(lock_);
    shut_ = true;
  }
  void Open() {
    std::lock_guard hold(lock_);
    shut_ = false;
    changed_.notify_all();
  }
  // Blocks until a request waits at the gate.
  void AwaitWaiter() {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [&] { return waiting_ > 0; });
  }
  void Pass(uint32_t code) {
    if (code != ssc::LV_GET_SERVER_SETUP_OPTIONS) return;
    std::unique_lock hold(lock_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(hold, [&] { return !shut_; });
    --waiting_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool shut_ = false;
  int waiting_ = 0;
};

class HeldCreationTest : public testing::ImageDeviceHostTest {
 protected:
  void SetUp() override {
    ImageDeviceHostTest::SetUp();
    Devices().Clear();
    ASSERT_TRUE(Plain("plain1", 4 * kMiB));
    ASSERT_TRUE(Plain("plain2", 4 * kMiB));
    ASSERT_NO_FATAL_FAILURE(MakeHeader("m1", "plain1"));
    ASSERT_NO_FATAL_FAILURE(MakeHeader("m2", "plain2"));
    // The module's callback becomes the gated one.
    ASSERT_EQ(CHADevice::DeinitializeModule(), 0u);
    ASSERT_EQ(CHADevice::initialize_module(log_.get(), &Gated, this, HA_TRANSPORT_INTERNAL, 0, 0),
              0u);
    ImageFolder& folder = settings_.image_folders.entries[0];
    ASSERT_TRUE(Browser_InitDirInfo(folder, "C:\\images|m|images|*", ""));
    settings_.image_folders.count = 1;
  }
  void TearDown() override {
    gate_.Open();
    for (ssc::DeviceHandle handle : opened_) Close(handle);
    Devices().Clear();
    ImageDeviceHostTest::TearDown();
  }

  static uint32_t Gated(void* context, uint32_t code, const void* input, uint32_t input_length,
                        void* output, uint32_t output_length, uint32_t* returned) {
    auto* test = static_cast<HeldCreationTest*>(context);
    test->gate_.Pass(code);
    return storage_service::DeviceHost::Callback(test->host_.get(), code, input, input_length,
                                                 output, output_length, returned);
  }

  // A mirror's header C:\images\<name>.lvdsk over the service device `storage`, its partner's
  // links at an address where nothing listens.
  void MakeHeader(const std::string& name, const std::string& storage) {
    const std::string path = "C:\\images\\" + name + ".lvdsk";
    const std::string nowhere = test_support::LoopbackBlock::SilentAddress();
    const ssc::Pairs pairs = {
        {"name", name},
        {"file", storage},
        {"size", "4"},
        {"PartnerTargetName", "#p0=" + Target(name) + ";#p1=" + Target(name + "-partner")},
        {"NodeType", "#p0=1;#p1=1"},
        {"Priority", "#p0=1;#p1=2"},
        {"PartnerIP", "#p0=" + nowhere + ":sync:3260:1;#p1=" + nowhere + ":sync:3260:1," + nowhere +
                          ":heartbeat:3260:2"},
        {"AuthChapType", "#p0=None;#p1=None"},
        {"AuthChapLogin", "#p0=;#p1="},
        {"AuthChapPassword", "#p0=;#p1="},
        {"AuthMChapName", "#p0=;#p1="},
        {"AuthMChapSecret", "#p0=;#p1="}};
    std::vector<ssc::NameValuePair> list;
    for (const auto& [key, value] : pairs) list.push_back({key.c_str(), value.c_str()});
    ASSERT_EQ(HAUtility::create_header(path.c_str(), list.data(), uint32_t(list.size())), 0u);
  }
  static std::string Target(const std::string& name) {
    return "iqn.2026-12.local.lumivane:" + name;
  }

  // The entry point's creation of device `name` over the header `header` and the storage
  // `storage`; the handle is kept for the tear-down when it succeeds.
  uint32_t Create(const std::string& name, const std::string& header, const std::string& storage,
                  ssc::DeviceHandle* handle) {
    const std::string file = "C:\\images\\" + header + ".lvdsk";
    const std::string target = Target(header);
    const ssc::NameValuePair pairs[] = {{"file", file.c_str()},
                                        {"storage", storage.c_str()},
                                        {"SerialId", "SER1"},
                                        {"OwnTargetName", target.c_str()}};
    const uint32_t status = CreateDevice(settings_, handle, name.c_str(), pairs, 4);
    if (status == ssc::kStatusSuccess) {
      std::lock_guard hold(lock_);
      opened_.push_back(*handle);
    }
    return status;
  }
  static void Close(ssc::DeviceHandle handle) {
    std::unique_ptr<DeviceDescriptor> descriptor;
    {
      std::unique_lock hold(Devices().lock());
      descriptor = Devices().UnlinkWhenUnused(handle, hold);
    }
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->device->CloseDevice(descriptor.get(), 0), 0u);
  }
  static std::vector<std::string> ListedNames() {
    uint32_t length = 0;
    EXPECT_EQ(List_EnumerateDevices(nullptr, &length), ssc::kStatusBufferTooSmall);
    std::vector<uint8_t> answer(length);
    EXPECT_EQ(List_EnumerateDevices(answer.data(), &length), ssc::kStatusSuccess);
    std::vector<std::string> names;
    const auto devices = ssc::ReadDeviceList(answer.data(), length);
    EXPECT_TRUE(devices);
    if (devices) {
      for (const ssc::DeviceListing& device : *devices) names.push_back(device.name);
    }
    return names;
  }

  SetupOptionsGate gate_;
  ModuleSettings settings_;
  std::mutex lock_;
  std::vector<ssc::DeviceHandle> opened_;
  testing::CaptureLogger logger_{0, 1u << 21};
  testing::ScopedServiceLogger use_logger_{&logger_};
};

TEST_F(HeldCreationTest, OtherRequestsAreAnsweredWhileACreationIsHeldAndItsNameAndFileAreTaken) {
  ssc::DeviceHandle other = nullptr;
  ASSERT_EQ(Create("m2", "m2", "plain2", &other), ssc::kStatusSuccess);

  gate_.Shut();
  ssc::DeviceHandle held = nullptr;
  std::future<uint32_t> creation =
      std::async(std::launch::async, [&] { return Create("m1", "m1", "plain1", &held); });
  gate_.AwaitWaiter();

  // Each request runs beside the held creation and must be answered before it is let go.
  std::future<void> requests = std::async(std::launch::async, [&] {
    uint32_t length = 0;
    EXPECT_EQ(GetDeviceInfo(other, nullptr, &length), ssc::kStatusBufferTooSmall);
    EXPECT_GT(length, 0u);
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"m2"}) << "the held device is not listed yet";
    EXPECT_TRUE(IsOpenImage((root_ / "volumes" / "C" / "images" / "m1.lvdsk").string()))
        << "the file being opened counts as open";
    struct Second {
      const char* what;
      const char* name;
      const char* header;
    };
    for (const Second& second : {Second{"the same name over another file", "M1", "m2"},
                                 Second{"the same file under another name", "m3", "m1"}}) {
      ssc::DeviceHandle handle = nullptr;
      EXPECT_EQ(Create(second.name, second.header, "plain1", &handle), ssc::kStatusDeviceBusy)
          << second.what;
      EXPECT_EQ(handle, nullptr) << second.what;
    }
  });
  const bool answered = requests.wait_for(kAnswerLimit) == std::future_status::ready;
  EXPECT_TRUE(answered) << "the requests waited for the held creation";
  gate_.Open();
  requests.get();

  ASSERT_EQ(creation.get(), ssc::kStatusSuccess);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"m1", "m2"}));
  ssc::DeviceHandle again = nullptr;
  EXPECT_EQ(Create("m1", "m1", "plain1", &again), ssc::kStatusDeviceBusy) << "open now";
}

TEST_F(HeldCreationTest, OfCreationsOfOneNameAtOnceOneMakesTheDeviceAndTheOthersAreRefused) {
  gate_.Shut();
  constexpr int kCreations = 8;
  std::vector<ssc::DeviceHandle> handles(kCreations, nullptr);
  std::mutex lock;
  std::condition_variable returned;
  int finished = 0;
  std::vector<std::future<uint32_t>> creations;
  for (int i = 0; i < kCreations; ++i) {
    creations.push_back(std::async(std::launch::async, [&, i] {
      const uint32_t status = Create("m1", "m1", "plain1", &handles[i]);
      std::lock_guard hold(lock);
      ++finished;
      returned.notify_all();
      return status;
    }));
  }
  gate_.AwaitWaiter();
  {
    // All but the one at the gate return while it is held; two under way would both wait there.
    std::unique_lock hold(lock);
    EXPECT_TRUE(returned.wait_for(hold, kAnswerLimit, [&] { return finished == kCreations - 1; }))
        << finished << " of the other creations returned";
  }
  gate_.Open();
  int refused = 0;
  int made = 0;
  for (std::future<uint32_t>& creation : creations) {
    const uint32_t status = creation.get();
    refused += status == ssc::kStatusDeviceBusy ? 1 : 0;
    made += status == ssc::kStatusSuccess ? 1 : 0;
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(refused, kCreations - 1);
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"m1"});
}

TEST_F(HeldCreationTest, ACreationThatFailsGivesItsNameAndFileBack) {
  std::ofstream(root_ / "volumes" / "C" / "images" / "bad.lvdsk") << "<header/>";
  for (int attempt = 0; attempt < 2; ++attempt) {
    ssc::DeviceHandle handle = nullptr;
    EXPECT_EQ(Create("m1", "bad", "plain1", &handle), ssc::kStatusUnsuccessful)
        << "attempt " << attempt << ": refused for the header, not for a creation under way";
    EXPECT_EQ(handle, nullptr);
  }
  ssc::DeviceHandle handle = nullptr;
  EXPECT_EQ(Create("m1", "m1", "plain1", &handle), ssc::kStatusSuccess);
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"m1"});
}

}  // namespace
}  // namespace duplane
