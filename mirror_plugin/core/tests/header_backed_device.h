// A mirrored device created from its header over the real image-file device, its partners
// scripted nodes reached by real logins on loopback: for the tests of what the device writes
// into its header while it runs. The events it reports are recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/tests/image_device_host.h"
#include "mirror_plugin/header/header_creation.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "tests/support/loopback_block.h"

namespace duplane::testing {

class EventRecordingDevice final : public CHADevice {
 public:
  int ReportEventA(uint16_t code, const std::vector<std::string>& texts) override {
    std::lock_guard hold(lock_);
    events_.push_back({code, texts});
    return 0;
  }
  struct Event {
    uint16_t code;
    std::vector<std::string> texts;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events() {
    std::lock_guard hold(lock_);
    return events_;
  }

 private:
  std::mutex lock_;
  std::vector<Event> events_;
};

class HeaderBackedDeviceTest : public ImageDeviceHostTest {
 protected:
  static constexpr char kHeaderPath[] = "C:\\images\\m.lvdsk";
  static constexpr char kOwnTarget[] = "iqn.2026-12.local.lumivane:m";

  void SetUp() override {
    ImageDeviceHostTest::SetUp();
    ASSERT_TRUE(Plain("plain1", 4u << 20));
  }
  void TearDown() override {
    if (device_) {
      EXPECT_EQ(device_->CloseDevice(nullptr, 0), 0u);
    }
    device_.reset();
    partners_.clear();
    ImageDeviceHostTest::TearDown();
  }
  // A synchronous mirror of priority 1 whose partners are new scripted synchronous mirrors named
  // `names`, of priorities 2, 3, ..., each with a synchronisation and a heartbeat link; created
  // once every link of every partner is valid. `settings` are further creation pairs. The links
  // of the partners named in `answer_back_pending` reach them, but those partners never answer
  // that their own links reach this node (as while those are still being logged in): created
  // once these links reach them.
  void Create(const std::vector<std::string>& names, const ssc::Pairs& settings = {},
              const std::vector<std::string>& answer_back_pending = {}) {
    std::string targets = std::string("#p0=") + kOwnTarget, types = "#p0=1", priorities = "#p0=1",
                links = "#p0=" + test_support::LoopbackBlock::SilentAddress() + ":sync:3260:1", chap = "#p0=None", empty = "#p0=";
    for (size_t i = 0; i < names.size(); ++i) {
      partners_.push_back(std::make_unique<ScriptedPartner>(names[i]));
      partners_.back()->lun().AnswerLinkProbes();
      if (std::find(answer_back_pending.begin(), answer_back_pending.end(), names[i]) !=
          answer_back_pending.end()) {
        partners_.back()->lun().AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, AnswerWords({0}));
      }
      std::string error;
      ASSERT_TRUE(partners_.back()->Start(&error)) << error;
      const std::string n = ";#p" + std::to_string(i + 1) + "=";
      const std::string port = std::to_string(partners_.back()->port());
      targets += n + names[i];
      types += n + "1";
      priorities += n + std::to_string(i + 2);
      links += n + "127.0.0.1:sync:" + port + ":1,127.0.0.1:heartbeat:" + port + ":2";
      chap += n + "None";
      empty += n;
    }
    ssc::Pairs pairs = {{"name", "m"},           {"file", "plain1"},
                              {"size", "4"},           {"PartnerTargetName", targets},
                              {"NodeType", types},     {"Priority", priorities},
                              {"PartnerIP", links},    {"AuthChapType", chap},
                              {"AuthChapLogin", empty}, {"AuthChapPassword", empty},
                              {"AuthMChapName", empty}, {"AuthMChapSecret", empty}};
    pairs.insert(pairs.end(), settings.begin(), settings.end());
    std::vector<ssc::NameValuePair> list;
    for (const auto& [name, value] : pairs) list.push_back({name.c_str(), value.c_str()});
    ASSERT_EQ(HAUtility::create_header(kHeaderPath, list.data(), uint32_t(list.size())), 0u);
    device_ = std::make_unique<EventRecordingDevice>();
    ASSERT_EQ(device_->CreateDevice(nullptr, CreationOver(kOwnTarget, kHeaderPath, "plain1", "SER1")),
              0u);
    for (CHAPartnerNode* partner : Partners()) {
      if (std::find(answer_back_pending.begin(), answer_back_pending.end(), partner->Name()) !=
          answer_back_pending.end()) {
        ASSERT_TRUE(Eventually(
            [&] { return partner->IsExistValidConnectionToPartner(HA_CHANNEL_TYPE_SYNC, false); }));
        continue;
      }
      ASSERT_TRUE(Eventually([&] { return partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC); }));
      ASSERT_TRUE(
          Eventually([&] { return partner->IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT); }));
      // A link's first connection asks the partner for its state on the link's own thread; left
      // running, that answer could overwrite what a test's step has just set.
      ASSERT_TRUE(Eventually([&] { return partner->GetSyncStatusIsActual(); }));
    }
  }
  std::vector<CHAPartnerNode*> Partners() {
    std::vector<CHAPartnerNode*> partners;
    device_->GetPartnerNodes(&partners, kNodesAll);
    return partners;
  }
  std::vector<std::string> PartnerNames() {
    std::vector<std::string> names;
    for (CHAPartnerNode* partner : Partners()) names.push_back(partner->Name());
    return names;
  }
  // The header file as it is on disk.
  std::string HeaderText() {
    std::ifstream in(root_ / "volumes" / "C" / "images" / "m.lvdsk", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ScriptedLun& lun(size_t index) { return partners_.at(index)->lun(); }

  std::vector<std::unique_ptr<ScriptedPartner>> partners_;
  std::unique_ptr<EventRecordingDevice> device_;
};

}  // namespace duplane::testing
