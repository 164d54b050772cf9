// A mirrored device through the storage service's control-protocol commands: made with "add",
// listed with its type "Du Plane", asked its requests with "control", and removed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "build_tree_paths.h"
#include "mirror_plugin/tests/plugin_fixture.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace duplane::testing {
namespace {

namespace fs = std::filesystem;
using storage_service::control::ControlReply;

class FixedBytes : public CryptoProvider {
 public:
  bool Fill(void* buffer, std::size_t count) override {
    std::memset(buffer, 0x5A, count);
    return true;
  }
};

class ControlProtocolTest : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    fs::create_directories(root_ / "volumes" / "C" / "images");
    ASSERT_EQ(os::VolumeTable::Map('C', (root_ / "volumes" / "C").string()), os::kErrorSuccess);
    std::string error;
    ASSERT_TRUE(Host().LoadPlugin(std::string(LUMIVANE_BINARY_DIR "/lib/Vorlanset.so"), {}, &error))
        << error;
    ASSERT_TRUE(Host().LoadPlugin(DuplanePath(),
                                  {{"imagedir", "C:\\images|cdfvm|images|img,lvdsk"},
                                   {"transport", "internal"},
                                   {"headerkeyfile", (root_ / "header.key").string()}},
                                  &error))
        << error;
    const std::string data = root_.string();
    config_ = storage_service::ServiceConfig::Open(data, &error);
    ASSERT_TRUE(config_) << error;
    store_ = storage_service::control::ControlStore::Open(data, &error);
    ASSERT_TRUE(store_) << error;
    accounts_ = storage_service::control::ControlAccounts::Open(data, "pw", &error);
    ASSERT_TRUE(accounts_) << error;
    services_ = std::make_unique<storage_service::control::CommandServices>(
        storage_service::control::CommandServices{*config_, *store_, data, &Host(), {}});
    table_ = storage_service::control::MakeServiceCommandTable();
    storage_service::control::AddServiceCommands(table_, *services_);
    session_ = std::make_unique<storage_service::control::ControlSession>(*accounts_, random_, 0);
    session_->loggedIn = true;
  }
  void TearDown() override {
    if (host_) host_->Shutdown();
    os::VolumeTable::Unmap('C');
    PluginFixture::TearDown();
  }
  ControlReply Run(const std::string& line) {
    return table_.Dispatch(*session_, storage_service::control::ParseCommandLine(line));
  }
  static std::string FieldOf(const ControlReply& reply, const std::string& name) {
    for (const auto& [key, value] : reply.fields) {
      if (key == name) return value;
    }
    return "<none>";
  }

  FixedBytes random_;
  std::unique_ptr<storage_service::ServiceConfig> config_;
  std::unique_ptr<storage_service::control::ControlStore> store_;
  std::unique_ptr<storage_service::control::ControlAccounts> accounts_;
  std::unique_ptr<storage_service::control::CommandServices> services_;
  storage_service::control::CommandTable table_;
  std::unique_ptr<storage_service::control::ControlSession> session_;
};

TEST_F(ControlProtocolTest, AMirroredDeviceIsAddedListedAskedAndRemoved) {
  // The image and its header, as the module's requests make them.
  ssc::Pairs answer;
  ASSERT_EQ(Host().ControlRequest("Du Plane", nullptr,
                                  {{"CreateImage", "images\\m1.img"}, {"Size", "4"}}, &answer),
            ssc::kStatusSuccess);
  ASSERT_EQ(Host().ControlRequest("Du Plane", nullptr,
                                  {{"CreateHeader", ""}, {"DeviceHeaderPath", "images\\m1.img"},
                                   {"file", "C:\\images\\m1.img"}, {"size", "4"}, {"name", "m1"},
                                   {"PartnerTargetName", "#p0=iqn.local;#p1=iqn.partner"},
                                   {"Priority", "#p0=1;#p1=0"},
                                   {"PartnerIP", "#p0=127.1.0.1:sync:3260:1;#p1=127.1.0.2:sync:"
                                                 "3260:1,127.1.0.2:heartbeat:3261:2"},
                                   {"AuthChapType", "#p0=None;#p1=Chap"},
                                   {"AuthChapLogin", "#p1=initiator"},
                                   {"AuthChapPassword", "#p1=partner-password"},
                                   {"AuthMChapName", "#p1="}, {"AuthMChapSecret", "#p1="}},
                                  &answer),
            ssc::kStatusSuccess);
  ASSERT_EQ(answer, (ssc::Pairs{{"CreateHeader", "Completed"}}));

  ControlReply reply = Run(
      "add m1 iqn.2026-12.local.lumivane:m1 -module:\"Du Plane\" -file:\"images\\m1.img\" "
      "-SerialId:\"SER9\"");
  ASSERT_EQ(reply.code, 200) << reply.description << LogText();
  EXPECT_EQ(FieldOf(reply, "DeviceType"), "Du Plane");
  EXPECT_EQ(FieldOf(reply, "ha_serialid_string"), "SER9");

  reply = Run("list -what:\"devices\"");
  ASSERT_EQ(reply.code, 200) << reply.description;
  EXPECT_EQ(FieldOf(reply, "DeviceName"), "m1");
  EXPECT_EQ(FieldOf(reply, "DeviceType"), "Du Plane");

  reply = Run("control m1 -GetType:\"\"");
  EXPECT_EQ(FieldOf(reply, "Type"), "Duplane");
  // The header names a partner, which a single node cannot tell of a new delay.
  reply = Run("control m1 -SetDelayForSynchronization:\"70\"");
  EXPECT_EQ(FieldOf(reply, "SetDelayForSynchronization"),
            "Failed: connection with partner node is invalid.");
  // Nor of a new failover type, which every node must share.
  reply = Run("control m1 -SetFailoverConfType:\"1\"");
  EXPECT_EQ(FieldOf(reply, "SetFailoverConfType"), "Failed: operation cannot be completed.");
  reply = Run("control m1 -Synchronize:\"\" -SynchronizationType:\"1\"");
  EXPECT_EQ(FieldOf(reply, "Synchronize"),
            "Failed: can't find available or valid partner for synchronization.");

  reply = Run("remove m1 -force:yes");
  ASSERT_EQ(reply.code, 200) << reply.description;
  EXPECT_FALSE(Host().FindDevice("m1"));
}

// "add -file:" serves an image only where it really lies in the image folder: once its folder
// is swapped for a link that leads out of the data folder, the same path is refused with the
// plug-in's failure, and the image found through the real folder again is served.
TEST_F(ControlProtocolTest, AnImageReachedThroughALinkOutOfTheFolderIsNotServed) {
  const fs::path images = root_ / "volumes" / "C" / "images";
  fs::create_directories(images / "linked");
  ssc::Pairs answer;
  ASSERT_EQ(Host().ControlRequest("Du Plane", nullptr,
                                  {{"CreateImage", "images\\linked\\m2.img"}, {"Size", "4"}},
                                  &answer),
            ssc::kStatusSuccess);
  ASSERT_EQ(answer, (ssc::Pairs{{"CreateImage", "Completed"}}));
  ASSERT_EQ(Host().ControlRequest("Du Plane", nullptr,
                                  {{"CreateHeader", ""}, {"DeviceHeaderPath", "images\\linked\\m2.img"},
                                   {"file", "C:\\images\\linked\\m2.img"}, {"size", "4"},
                                   {"name", "m2"}, {"PartnerTargetName", "#p0=iqn.local"},
                                   {"Priority", "#p0=1"}, {"PartnerIP", "#p0=127.1.0.1:sync:3260:1"},
                                   {"AuthChapType", "#p0=None"}, {"AuthChapLogin", "#p0="},
                                   {"AuthChapPassword", "#p0="}, {"AuthMChapName", "#p0="},
                                   {"AuthMChapSecret", "#p0="}},
                                  &answer),
            ssc::kStatusSuccess);
  ASSERT_EQ(answer, (ssc::Pairs{{"CreateHeader", "Completed"}}));
  // The folder moves out of the data folder, and a link to it takes its place.
  const fs::path outside = root_.parent_path() / (root_.filename().string() + "-outside");
  fs::rename(images / "linked", outside);
  fs::create_directory_symlink(outside, images / "linked");

  const std::string add =
      "add m2 iqn.2026-12.local.lumivane:m2 -module:\"Du Plane\" -file:\"images\\linked\\m2.img\" "
      "-SerialId:\"SER2\"";
  ControlReply reply = Run(add);
  EXPECT_EQ(reply.code, 201) << reply.description;
  EXPECT_EQ(reply.description,
            "cannot create device 'm2' in plug-in 'Du Plane': status 0xC000000D (the service log "
            "says why)");
  EXPECT_NE(LogText().find("PLUGIN Could not retreive directory info"), std::string::npos)
      << LogText();
  EXPECT_FALSE(Host().FindDevice("m2"));

  fs::remove(images / "linked");
  fs::rename(outside, images / "linked");
  reply = Run(add);
  EXPECT_EQ(reply.code, 200) << reply.description << LogText();
  EXPECT_TRUE(Host().FindDevice("m2"));
  EXPECT_EQ(Run("remove m2 -force:yes").code, 200);
}

}  // namespace
}  // namespace duplane::testing
