// A mirrored device's life through the storage service's plug-in host, as the console drives it
// with control requests: an image file made in an image folder, its header, the device created
// over it, listed with its information, every module and device request answered, and closed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "build_tree_paths.h"
#include "mirror_plugin/control/request_state.h"
#include "mirror_plugin/link/transport/os_initiator_transport.h"
#include "mirror_plugin/tests/plugin_fixture.h"
#include "platform/image_device/disk/image_file.h"
#include "platform/image_device/disk/snapshot_store.h"
#include "platform/os/clock.h"
#include "platform/os/host.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_host/hosted_device.h"

namespace duplane::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kType[] = "Du Plane";

std::string ImageDevicePath() { return std::string(LUMIVANE_BINARY_DIR "/lib/Vorlanset.so"); }

class MirrorDeviceTest : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    volume_ = root_ / "volumes" / "C";
    fs::create_directories(volume_ / "images");
    ASSERT_EQ(os::VolumeTable::Map('C', volume_.string()), os::kErrorSuccess);
    std::string error;
    ASSERT_TRUE(Host().LoadPlugin(ImageDevicePath(), {}, &error)) << error;
    ASSERT_TRUE(Host().LoadPlugin(DuplanePath(),
                                  {{"imagedir", ImageFolder()},
                                   {"loglevel", "0"},
                                   {"transport", Transport()},
                                   {"headerkeyfile", (root_ / "header.key").string()}},
                                  &error))
        << error;
  }
  void TearDown() override {
    if (host_) host_->Shutdown();
    os::VolumeTable::Unmap('C');
    PluginFixture::TearDown();
  }

  // The partner links log in with the user-mode initiator: no operating-system initiator
  // service runs here.
  virtual std::string Transport() const { return "internal"; }
  // The plug-in's one image folder: its path, rights, name, extensions and flags.
  virtual std::string ImageFolder() const { return "C:\\images|cdfvm|images|img,lvdsk|first"; }

  ssc::Pairs Module(const ssc::Pairs& request, ssc::Status expected = ssc::kStatusSuccess) {
    ssc::Pairs answer;
    EXPECT_EQ(Host().ControlRequest(kType, nullptr, request, &answer), expected)
        << request[0].first;
    return answer;
  }
  ssc::Pairs Device(const ssc::Pairs& request) {
    ssc::Pairs answer;
    EXPECT_EQ(Host().ControlRequest(kType, device_.get(), request, &answer), ssc::kStatusSuccess)
        << request[0].first;
    return answer;
  }
  // An image in the image folder, its header and the device over it. The header describes the
  // local node and, unless `alone`, a synchronous partner that logs in with mutual CHAP; `more`
  // adds pairs to the header's creation.
  void CreateMirror(bool alone = false, const ssc::Pairs& more = {}) {
    EXPECT_EQ(Module({{"CreateImage", "images\\disk1.img"}, {"Size", "4"}}),
              (ssc::Pairs{{"CreateImage", "Completed"}}));
    ssc::Pairs header = {{"CreateHeader", ""},
                         {"DeviceHeaderPath", "images\\disk1.img"},
                         {"file", "C:\\images\\disk1.img"},
                         {"size", "4"},
                         {"name", "mirror1"}};
    if (alone) {
      header.insert(header.end(), {{"PartnerTargetName", "#p0=iqn.local"},
                                   {"Priority", "#p0=1"},
                                   {"PartnerIP", "#p0=127.1.0.1:sync:3260:1"},
                                   {"AuthChapType", "#p0=None"},
                                   {"AuthChapLogin", "#p0="},
                                   {"AuthChapPassword", "#p0="},
                                   {"AuthMChapName", "#p0="},
                                   {"AuthMChapSecret", "#p0="}});
    } else {
      header.insert(header.end(),
                    {{"PartnerTargetName", "#p0=iqn.local;#p1=iqn.partner1"},
                     {"Priority", "#p0=1;#p1=0"},
                     {"PartnerIP", "#p0=127.1.0.1:sync:3260:1;#p1=127.1.0.2:sync:3260:1,"
                                   "127.1.0.2:heartbeat:3261:2"},
                     {"AuthChapType", "#p0=None;#p1=MutualChap"},
                     {"AuthChapLogin", "#p1=initiator"},
                     {"AuthChapPassword", "#p1=partner-pass-never-logged"},
                     {"AuthMChapName", "#p1=target"},
                     {"AuthMChapSecret", "#p1=mutual-secret-never-logged"}});
    }
    header.insert(header.end(), more.begin(), more.end());
    EXPECT_EQ(Module(header), (ssc::Pairs{{"CreateHeader", "Completed"}}));
    OpenMirror();
  }
  void OpenMirror() {
    std::string error;
    device_ = Host().CreateDevice(kType, "mirror1",
                                  {{"file", "images\\disk1.img"},
                                   {"SerialId", "SER0001"},
                                   {"OwnTargetName", "iqn.2026-12.local.lumivane:mirror1"}},
                                  &error);
    ASSERT_TRUE(device_) << error << LogText();
  }
  // A 1 MiB image-file device "plain1" and the mirrored device "mirror2" that uses it as its
  // storage: it has no image of its own, only its header file.
  void OpenOverServiceDevice(std::shared_ptr<storage_service::HostedDevice>* over) {
    std::vector<uint8_t> zeros(1u << 20, 0);
    std::ofstream(volume_ / "images" / "raw.img", std::ios::binary)
        .write(reinterpret_cast<const char*>(zeros.data()), static_cast<std::streamsize>(zeros.size()));
    std::string error;
    ASSERT_TRUE(Host().CreateDevice("Vorlanset", "plain1", {{"file", "C:\\images\\raw.img"}}, &error))
        << error;
    // Without a header the mirrored device has no role and no partners: refused.
    EXPECT_FALSE(Host().CreateDevice(kType, "mirror2",
                                     {{"storage", "plain1"}, {"SerialId", "SER2"},
                                      {"OwnTargetName", "iqn.2026-12.local.lumivane:mirror2"}},
                                     &error));
    EXPECT_TRUE(Logged("PLUGIN CHADevice::CreateDevice: EXITing with failure, one of the required "
                       "parameters was not specified(TargetName = "
                       "iqn.2026-12.local.lumivane:mirror2, Vorlanset = , SerialIdStr = SER2)!\r\n"))
        << LogText();
    EXPECT_EQ(Module({{"CreateHeader", ""}, {"DeviceHeaderPath", "images\\mirror2.lvdsk"},
                      {"file", "plain1"}, {"size", "1"}, {"name", "mirror2"},
                      {"PartnerTargetName", "#p0=iqn.local"}, {"Priority", "#p0=1"},
                      {"PartnerIP", "#p0=127.1.0.1:sync:3260:1"}, {"AuthChapType", "#p0=None"},
                      {"AuthChapLogin", "#p0="}, {"AuthChapPassword", "#p0="},
                      {"AuthMChapName", "#p0="}, {"AuthMChapSecret", "#p0="}}),
              (ssc::Pairs{{"CreateHeader", "Completed"}}));
    *over = Host().CreateDevice(kType, "mirror2",
                                {{"storage", "plain1"}, {"file", "images\\mirror2.lvdsk"},
                                 {"SerialId", "SER2"},
                                 {"OwnTargetName", "iqn.2026-12.local.lumivane:mirror2"}},
                                &error);
    ASSERT_TRUE(*over) << error << LogText();
  }
  // The entry of the device with its pairs, read straight from the plug-in.
  ssc::Pairs InformationPairs() {
    std::vector<uint8_t> buffer(16384);
    uint32_t length = static_cast<uint32_t>(buffer.size());
    EXPECT_EQ(device_->module().entry().GetDeviceInfo(device_->handle(), buffer.data(), &length),
              ssc::kStatusSuccess);
    const auto listing = ssc::ReadDeviceEntry(buffer.data(), length);
    EXPECT_TRUE(listing);
    EXPECT_EQ(listing->name, "mirror1");
    return listing ? listing->pairs : ssc::Pairs{};
  }
  static std::string Value(const ssc::Pairs& pairs, const std::string& name) {
    for (const auto& [key, value] : pairs) {
      if (key == name) return value;
    }
    return "<none>";
  }

  fs::path volume_;
  std::shared_ptr<storage_service::HostedDevice> device_;
};

TEST_F(MirrorDeviceTest, AnImageFileHeaderAndDeviceAreMadeListedAndClosed) {
  CreateMirror();
  const fs::path image = volume_ / "images" / "disk1.img";
  EXPECT_EQ(fs::file_size(image), 4u << 20);
  ASSERT_TRUE(fs::exists(volume_ / "images" / "disk1.lvdsk"));
  std::ifstream header(volume_ / "images" / "disk1.lvdsk");
  const std::string text((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("iqn.partner1"), std::string::npos);
  EXPECT_EQ(text.find("never-logged"), std::string::npos);  // secrets are sealed at rest
  for (const std::string& m : Messages()) EXPECT_EQ(m.find("never-logged"), std::string::npos) << m;

  // The device serves the image, which reads back zeros.
  const uint8_t read10[10] = {0x28, 0, 0, 0, 0, 0, 0, 0, 8, 0};
  const auto read = device_->Execute(read10, {}, 4096);
  ASSERT_TRUE(read.good());
  EXPECT_EQ(read.data, std::vector<uint8_t>(4096, 0));

  const auto listed = Host().Enumerate(kType, false);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, "mirror1");
  EXPECT_EQ((*listed)[0].pairs, (ssc::Pairs{{"header", "0"},
                                            {"file", "images\\disk1.img"},
                                            {"buffering", "no"},
                                            {"asyncmode", "no"},
                                            {"readonly", "no"},
                                            {"highavailability", "no"}}));

  // The device reads its header: the local node's settings and the partner it names.
  const ssc::Pairs info = InformationPairs();
  ASSERT_EQ(info.size(), 6u + 39u + 22u);
  EXPECT_EQ(info[6], (std::pair<std::string, std::string>{"ha_serialid_string", "SER0001"}));
  EXPECT_EQ(Value(info, "ImageSizeLow"), std::to_string(4u << 20));
  EXPECT_EQ(Value(info, "ha_priority"), "1");
  EXPECT_EQ(Value(info, "ha_synch_delay"), "50");
  EXPECT_EQ(Value(info, "ha_partner_nodes_count"), "1");
  EXPECT_EQ(Value(info, "ha_failover_config_type"), "0");
  EXPECT_EQ(Value(info, "ha_partner_node1_target_name"), "iqn.partner1");
  EXPECT_EQ(Value(info, "ha_partner_node1_priority"), "0");
  EXPECT_EQ(Value(info, "ha_partner_node1_sync_channels"), "127.1.0.2$3260$0");
  EXPECT_EQ(Value(info, "ha_partner_node1_heartbeat_channels"), "127.1.0.2$3261$0");
  EXPECT_EQ(Value(info, "ha_partner_node1_auth_chap_type"), "MutualChap");
  EXPECT_EQ(Value(info, "ha_partner_node1_auth_chap_login"), "initiator");
  EXPECT_EQ(Value(info, "ha_partner_node1_auth_mutual_chap_name"), "target");
  EXPECT_EQ(info.back().first, "ha_partner_node1_auth_mutual_chap_secret");

  // A buffer too short for the information gets the needed length.
  std::vector<uint8_t> small(64);
  uint32_t length = static_cast<uint32_t>(small.size());
  EXPECT_EQ(device_->module().entry().GetDeviceInfo(device_->handle(), small.data(), &length),
            ssc::kStatusBufferTooSmall);
  EXPECT_GT(length, 4112u);

  // Neither the device nor its file can be opened a second time.
  std::string error;
  EXPECT_FALSE(Host().CreateDevice(kType, "mirror2", {{"file", "images\\disk1.img"}}, &error));
  EXPECT_TRUE(Logged("PLUGIN File 'images\\disk1.img' is already opened as 'mirror1'.\r\n"));

  EXPECT_EQ(Host().CloseDevice("mirror1", 0), ssc::kStatusSuccess);
  device_.reset();
  const auto after = Host().Enumerate(kType, false);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->empty());
  // Closed, the image may be opened again; without a SerialId the device keeps the serial its
  // header recorded.
  device_ = Host().CreateDevice(
      kType, "mirror1",
      {{"file", "images\\disk1.img"}, {"OwnTargetName", "iqn.2026-12.local.lumivane:mirror1"}},
      &error);
  ASSERT_TRUE(device_) << error << LogText();
  EXPECT_EQ(Value(InformationPairs(), "ha_serialid_string"), "SER0001");
}

// A synchronisation's own snapshot (type 3) that a node killed in mid-run left in the image goes
// when the device opens again; the user's snapshot beside it stays.
TEST_F(MirrorDeviceTest, TemporarySnapshotsLeftByAKilledSynchronisationGoAtTheNextOpen) {
  CreateMirror();
  ASSERT_EQ(Host().CloseDevice("mirror1", 0), ssc::kStatusSuccess);
  device_.reset();
  const std::string image_path = (volume_ / "images" / "disk1.img").string();
  const auto snapshot_types = [&] {
    image_device::ImageFile image;
    image_device::SnapshotStore store;
    std::vector<uint64_t> types;
    if (image.Open({image_path, 0, true, false}) != os::kErrorSuccess ||
        store.Open(image_path, &image) != os::kErrorSuccess) {
      ADD_FAILURE() << "the image's snapshots cannot be read";
      return types;
    }
    for (const image_device::SnapshotEntry& entry : store.List()) types.push_back(entry.unique_id & 0xFFFFFFFF);
    return types;
  };
  {
    image_device::ImageFile image;
    ASSERT_EQ(image.Open({image_path, 0, false, false}), os::kErrorSuccess);
    image_device::SnapshotStore store;
    ASSERT_EQ(store.Open(image_path, &image), os::kErrorSuccess);
    uint32_t id = 0;
    for (const uint64_t unique_id : {(uint64_t{7} << 32) | 3, (uint64_t{8} << 32) | 1, (uint64_t{9} << 32) | 3}) {
      image_device::SnapshotEntry entry;
      entry.unique_id = unique_id;
      entry.name = "left";
      ASSERT_EQ(store.Create(entry, &id), os::kErrorSuccess);
    }
  }
  ASSERT_EQ(snapshot_types(), (std::vector<uint64_t>{3, 1, 3}));
  std::string error;
  device_ = Host().CreateDevice(
      kType, "mirror1",
      {{"file", "images\\disk1.img"}, {"OwnTargetName", "iqn.2026-12.local.lumivane:mirror1"}},
      &error);
  ASSERT_TRUE(device_) << error << LogText();
  ASSERT_EQ(Host().CloseDevice("mirror1", 0), ssc::kStatusSuccess);
  device_.reset();
  EXPECT_EQ(snapshot_types(), std::vector<uint64_t>{1}) << LogText();
}

// An open device is registered with the service's scheduler; its close drops the registration
// before anything else and then carries out the close flags.
TEST_F(MirrorDeviceTest, AClosedDeviceHasLeftTheSchedulerAndItsFlagsAreCarriedOut) {
  CreateMirror(true);
  const void* handle = device_->handle();
  EXPECT_TRUE(Host().IsScheduled(handle));
  auto schedule = [&](uint32_t action, const void* device) {
    ssc::SchedulerRequest request{action, device, 0, nullptr};
    return storage_service::DeviceHost::Callback(&Host(), ssc::LV_CALLBACK_SCHEDULER, &request,
                                                 sizeof request, nullptr, 0, nullptr);
  };
  EXPECT_EQ(schedule(9, handle), ssc::kCallbackInvalidParameter);
  EXPECT_EQ(schedule(ssc::kSchedulerUnregister, &handle), ssc::kCallbackNotFound);
  EXPECT_EQ(schedule(ssc::kSchedulerRefresh, handle), 0u);
  const fs::path header = volume_ / "images" / "disk1.lvdsk";
  ASSERT_TRUE(fs::exists(header));
  EXPECT_EQ(Host().CloseDevice("mirror1", 7), ssc::kStatusSuccess);
  EXPECT_FALSE(Host().IsScheduled(handle));
  EXPECT_FALSE(fs::exists(header));
  EXPECT_TRUE(fs::exists(volume_ / "images" / "disk1.img"));  // deleting storage is refused
  EXPECT_TRUE(Logged("PLUGIN CHADevice::CleanupStorage_i: Device "
                     "\"iqn.2026-12.local.lumivane:mirror1\" has been removed.\r\n"))
      << LogText();
  EXPECT_TRUE(Logged("PLUGIN CHADevice::CleanupStorage_i: Unable to delete the storage. The "
                     "request is not supported.\r\n"));
  device_.reset();
}

// A session that a connection still holds when its device closes (a partner's link, say) is
// dropped by the service when it ends: the plug-in is never handed the closed device's handle,
// which names nothing any more (that crashed the service), and takes no new session on it.
TEST_F(MirrorDeviceTest, ASessionThatOutlivesItsDevicesCloseNeverReachesThePlugin) {
  CreateMirror();
  // The partner's session: a client's would be refused by the node, which is not active.
  storage_service::iscsi::SessionInfo session;
  session.session_id = 9;
  session.initiator_name = "iqn.partner1";
  session.initiator_port_name = session.initiator_name + ",i,0x23d000000001";
  session.target_name = "iqn.2026-12.local.lumivane:mirror1";
  ASSERT_EQ(device_->RegisterSession(session), 0u);
  ASSERT_EQ(Host().CloseDevice("mirror1", 0), ssc::kStatusSuccess);
  device_->UnregisterSession(session);
  EXPECT_EQ(device_->RegisterSession(session), ssc::kStatusInvalidParameter);
  device_->UnregisterSession(session);
  device_.reset();
  // The plug-in lives on: the image opens again.
  ASSERT_NO_FATAL_FAILURE(OpenMirror());
}

// A header that makes the node an asynchronous replica or its replicator is refused until the
// change journal (the image's storage keeps snapshots, so a replica is not refused for them).
TEST_F(MirrorDeviceTest, AsynchronousReplicationRolesOpenTheDevice) {
  EXPECT_EQ(Module({{"CreateImage", "images\\disk1.img"}, {"Size", "4"}}),
            (ssc::Pairs{{"CreateImage", "Completed"}}));
  // Two nodes without credentials: this one and iqn.other, of the types given.
  auto nodes = [](const char* types) {
    return ssc::Pairs{{"PartnerTargetName", "#p0=iqn.local;#p1=iqn.other"},
                      {"NodeType", types},
                      {"Priority", "#p0=1;#p1=0"},
                      {"PartnerIP", "#p0=127.1.0.1:sync:3260:1;#p1=127.1.0.2:sync:3260:1"},
                      {"AuthChapType", "#p0=None;#p1=None"},
                      {"AuthChapLogin", "#p0=;#p1="},
                      {"AuthChapPassword", "#p0=;#p1="},
                      {"AuthMChapName", "#p0=;#p1="},
                      {"AuthMChapSecret", "#p0=;#p1="}};
  };
  // This node as the asynchronous replica, then as the mirror that replicates to one.
  for (const ssc::Pairs& roles : {nodes("#p0=2;#p1=1"), nodes("#p0=1;#p1=2")}) {
    ssc::Pairs header = {{"CreateHeader", ""},
                         {"DeviceHeaderPath", "images\\disk1.img"},
                         {"file", "C:\\images\\disk1.img"},
                         {"size", "4"},
                         {"name", "mirror1"}};
    header.insert(header.end(), roles.begin(), roles.end());
    fs::remove(volume_ / "images" / "disk1.lvdsk");
    EXPECT_EQ(Module(header), (ssc::Pairs{{"CreateHeader", "Completed"}})) << LogText();
    std::string error;
    EXPECT_TRUE(Host().CreateDevice(kType, "mirror1",
                                     {{"file", "images\\disk1.img"},
                                      {"SerialId", "SER0001"},
                                      {"OwnTargetName", "iqn.2026-12.local.lumivane:mirror1"}},
                                     &error))
        << error << LogText();
    EXPECT_EQ(Host().CloseDevice("mirror1", 0), ssc::kStatusSuccess);
  }
}

TEST_F(MirrorDeviceTest, DeviceRequestsAnswerWithTheirTexts) {
  CreateMirror();
  const std::string cannot = "Failed: operation cannot be completed.";
  const std::string partner = "Failed: connection with partner node is invalid.";
  struct Case {
    ssc::Pairs request;
    ssc::Pairs answer;
  };
  const Case cases[] = {
      {{{"GetType", ""}}, {{"Type", "Duplane"}}},
      {{{"StorageFeaturesInfo", ""}}, {{"StorageIsExtendSupported", "No"}}},
      // Settings that the partner must be told of fail: a single node cannot reach it.
      {{{"SetDelayForSynchronization", "100"}}, {{"SetDelayForSynchronization", partner}}},
      {{{"SyncTrafficShare", "10"}, {"share", "30"}}, {{"SyncTrafficShare", partner}}},
      {{{"SetAutoSyncPriority", "1"}}, {{"SetAutoSyncPriority", "Completed"}}},
      {{{"SetFailoverConfType", "1"}}, {{"SetFailoverConfType", cannot}}},
      // The initial synchronisation waits for the partner, which does not come while the
      // device is open here.
      {{{"InitSynchronize", ""}, {"SynchronizationType", "1"}}, {{"InitSynchronize", "Pending"}}},
      {{{"InitSynchronize", ""}, {"SynchronizationType", "2"}},
       {{"InitSynchronize", "Failed: unsupported synchronization type."}}},
      {{{"Synchronize", ""}, {"SynchronizationType", "1"}},
       {{"Synchronize", "Failed: can't find available or valid partner for synchronization."}}},
      {{{"Synchronize", ""}, {"SynchronizationType", "3"}},
       {{"Synchronize", "Failed: unsupported synchronization type."}}},
      {{{"AuthChapChange", ""}, {"PartnerTargetName", "iqn.p"}, {"AuthChapType", "Chap"},
        {"AuthChapLogin", "l"}, {"AuthChapPassword", "pw-never-logged"}, {"AuthMChapName", "m"},
        {"AuthMChapSecret", "secret-never-logged"}},
       {{"AuthChapChange", cannot}}},
      {{{"AuthChapChange", ""}, {"RemovePartner", "iqn.p"}}, {{"AuthChapChange", cannot}}},
      {{{"RemovePartner", ""}}, {{"RemovePartner", cannot}}},
      {{{"RemovePartner", "iqn.p"}}, {{"RemovePartner", cannot}}},
      {{{"AddPartner", ""}}, {{"AddPartner", "Failed: invalid partner info."}}},
      {{{"AddRemovePartnerInterface", ""}, {"Action", "add"}, {"ChannelType", "Sync"}},
       {{"AddRemovePartnerInterface", "Failed: unknown channel type."}}},
      {{{"AddRemovePartnerInterface", ""}, {"Action", "move"}, {"ChannelType", "sync"}},
       {{"AddRemovePartnerInterface", "Failed: unknown action type."}}},
      {{{"AddRemovePartnerInterface", ""}, {"Action", "ADD"}, {"ChannelType", "heartbeat"},
        {"PartnerTargetName", "iqn.p"}, {"IP", "127.0.0.2"}, {"Port", "3260"}},
       {{"AddRemovePartnerInterface", cannot}}},
      // The deletion is asked of every partner; one that cannot be reached is only logged.
      {{{"DeleteTargetDevicesAtPartners", ""}, {"IsDeleteTarget", "1"}},
       {{"DeleteTargetDevicesAtPartners", "Completed"}}},
      {{{"GetOneTimeAuthToPartner", "iqn.p"}}, {{"GetOneTimeAuthToPartner", cannot}}},
      // The device grows only while its nodes are synchronized, which this one is not.
      {{{"Resize", "0"}}, {{"Resize", cannot}}},
      {{{"Resize", std::to_string(8u << 20)}}, {{"Resize", cannot}}},
      {{{"Reserve", std::to_string(8u << 20)}}, {{"Reserve", cannot}}},
      // A synchronous mirror keeps no journal storage.
      {{{"ListDeviceFiles", ""}}, {}},
      {{{"LogDir", "elsewhere\\logs"}}, {{"UnknownCommand", "Failed: invalid path provided"}}},
      {{{"PreCloseDeviceNotify", ""}, {"PreStopServiceNotify", ""}},
       {{"PreStopServiceNotify", "Completed"}}},
      {{{"PreDetachDeviceNotify", ""}}, {{"PreDetachDeviceNotify", "Completed"}}},
      {{{"AttachDeviceNotify", ""}}, {{"AttachDeviceNotify", "Completed"}}},
      // The partner out of reach answers no ping, so it does not keep this node out.
      {{{"RestoreCurrentNode", ""}}, {{"RestoreCurrentNode", "Completed"}}},
      {{{"RestorePartnerNode", "iqn.p"}}, {{"RestorePartnerNode", "Failed: can't find partner node."}}},
      {{{"CreateSnapshot", ""}, {"SnapshotType", "0x5"}},
       {{"CreateSnapshot", "Failed: unknown action type."}}},
      {{{"GetCreateSnapshotCmdStatus", ""}, {"CmdId", "5"}},
       {{"GetCreateSnapshotCmdStatus", "Failed: unknown command ID."}}},
      {{{"GetSnapshotsList", ""}, {"IncludeHASnapshots", "yes"}}, {}},
      {{{"DeleteSnapshot", "3"}, {"Hide", "yes"}}, {{"DeleteSnapshot", "Failed: unknown command ID."}}},
      {{{"GetDeleteSnapshotCmdStatus", ""}, {"CmdId", "1"}},
       {{"GetDeleteSnapshotCmdStatus", "Failed: unknown command ID."}}},
      {{{"MountSnapshot", "10"}}, {{"MountSnapshot", "Failed: Snapshot id 0xa wasn't found."}}},
      // The mount waits for the partner to be synchronized.
      {{{"KestrinMountAll", ""}},
       {{"Status", "Failed: some node isn't synchronized or connection lost."}}},
      {{{"GetKestrinMountAllCmdStatus", ""}, {"CmdId", "7"}},
       {{"Status", "Failed: unknown command ID."}}},
      {{{"SetFlag", "SMISHidden"}}, {{"SetFlag", "Failed: incomplete parameters set."}}},
      {{{"SetFlag", "Other"}, {"FlagValue", "1"}}, {{"SetFlag", "Failed: unknown flag name."}}},
      {{{"SetFlag", "smishidden"}, {"FlagValue", "1"}}, {{"SetFlag", "Completed"}}},
      {{{"NoSuchRequest", ""}}, {{"UnknownCommand", cannot}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Device(c.request), c.answer) << c.request[0].first;

  // This node's disks and the partner's, which does not answer: its name alone.
  const ssc::Pairs disks = Device({{"DisksInfo", ""}});
  ASSERT_EQ(disks.size(), 11u);
  EXPECT_EQ(disks[0], (std::pair<std::string, std::string>{"DisksInfo", "Completed"}));
  EXPECT_EQ(Value(disks, "host_name1"), os::HostName());
  EXPECT_EQ(Value(disks, "image1"), std::to_string(4u << 20));
  EXPECT_NE(Value(disks, "total1"), "0");
  for (const auto& [name, value] : ssc::Pairs{{"ha_node2", "iqn.partner1"}, {"host_name2", ""},
                                              {"image2", "0"}, {"free2", "0"}, {"total2", "0"}}) {
    EXPECT_EQ(Value(disks, name), value) << name;
  }

  // The device is on no target: every one of the 18 actions is refused for it.
  const ssc::Pairs actions = Device({{"AvailableActions", ""}});
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].first, "AvailableActions");
  size_t refused = 0;
  for (size_t at = 0; (at = actions[0].second.find(
                           ",available:no,errorsource:Duplane,errorstring:\"Operation is not "
                           "available for an unattached device.\",errorIDS:"
                           "IDS_COMMON_ACTION_RESPONSE_DEVICE_IS_UNATTACHED\n",
                           at)) != std::string::npos;
       ++at) {
    ++refused;
  }
  EXPECT_EQ(refused, 18u) << actions[0].second;

  const ssc::Pairs xml = Device({{"GetDeviceInfoInXML", ""}});
  ASSERT_EQ(xml.size(), 1u);
  EXPECT_EQ(xml[0].first, "xml");
  EXPECT_NE(xml[0].second.find("<serial_id>SER0001</serial_id>"), std::string::npos);

  // What the requests changed shows in the device information; what failed did not change.
  const ssc::Pairs info = InformationPairs();
  EXPECT_EQ(Value(info, "ha_synch_delay"), "50");
  EXPECT_EQ(Value(info, "ha_sync_traffic_share"), "50");
  EXPECT_EQ(Value(info, "ha_failover_config_type"), "0");
  EXPECT_EQ(Value(info, "ha_is_SMISHidden"), "yes");
  EXPECT_EQ(Value(info, "ImageSizeLow"), std::to_string(4u << 20));

  // Partner secrets never reach the log.
  for (const std::string& m : Messages()) {
    EXPECT_EQ(m.find("never-logged"), std::string::npos) << m;
  }
}

// The answer of a request that started a task once the task has ended (asked again while it
// answers "Pending").
std::string Ended(const std::function<ssc::Pairs(const ssc::Pairs&)>& ask, const char* status,
                  const std::string& started) {
  const std::string prefix = "Pending: cmdId=";
  if (started.rfind(prefix, 0) != 0) return started;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const ssc::Pairs reply = ask({{status, ""}, {"CmdId", started.substr(prefix.size())}});
    const std::string answer = reply.empty() ? "" : reply[0].second;
    if (answer.rfind("Pending", 0) != 0 || std::chrono::steady_clock::now() > deadline) {
      return answer;
    }
    std::this_thread::yield();
  }
}

// A synchronized device grows in two steps: the storage first, then the device, which serves
// the new size and records it in its header.
TEST_F(MirrorDeviceTest, ADeviceGrowsOnlyIntoStorageAReserveHasMade) {
  CreateMirror(true);
  ASSERT_EQ(Device({{"RestoreCurrentNode", ""}}),
            (ssc::Pairs{{"RestoreCurrentNode", "Completed"}}));
  const std::string cannot = "Failed: operation cannot be completed.";
  const std::string eight = std::to_string(8u << 20);
  struct Case {
    ssc::Pairs request;
    ssc::Pairs answer;
  };
  const Case cases[] = {
      {{{"Resize", std::to_string(4u << 20)}}, {{"Resize", cannot}}},  // the current size
      {{{"Resize", eight}}, {{"Resize", "Failed: There is not enough space on the disk."}}},
      {{{"Reserve", std::to_string((8u << 20) + 100)}}, {{"Reserve", cannot}}},  // no whole sector
      {{{"Reserve", eight}}, {{"Reserve", "Completed"}}},
      {{{"Resize", eight}}, {{"Resize", "Completed"}}},
      {{{"Reserve", eight}}, {{"Reserve", cannot}}},  // no more than the device now holds
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Device(c.request), c.answer) << c.request[0].first << " " << c.request[0].second;
  }
  EXPECT_EQ(Value(InformationPairs(), "ImageSizeLow"), eight);
  EXPECT_EQ(Value(Device({{"DisksInfo", ""}}), "image1"), eight);
  EXPECT_EQ(std::filesystem::file_size(volume_ / "images" / "disk1.img"), 8u << 20);
}

TEST_F(MirrorDeviceTest, UserSnapshotsAreTakenListedMarkedAndDeletedThroughTheRequests) {
  CreateMirror(true);
  auto ask = [this](const ssc::Pairs& request) { return Device(request); };
  // A new device serves once restored; before, a snapshot is refused.
  const ssc::Pairs refused = Device({{"CreateSnapshot", ""}, {"SnapshotName", "early"}});
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(Ended(ask, "GetCreateSnapshotCmdStatus", refused[0].second),
            "Failed: node is inactive or was shutdown during operation execution.");
  ASSERT_EQ(Device({{"RestoreCurrentNode", ""}}), (ssc::Pairs{{"RestoreCurrentNode", "Completed"}}));
  auto listed = [this](bool all) {
    std::vector<std::string> names;
    for (const auto& [key, value] :
         Device({{"GetSnapshotsList", ""}, {"IncludeHASnapshots", all ? "yes" : "no"}})) {
      if (key == "name" || key == "type") names.push_back(key + "=" + value);
    }
    return names;
  };
  auto id_of = [this](const std::string& name) {
    std::string id;
    for (const auto& [key, value] : Device({{"GetSnapshotsList", ""}})) {
      if (key == "id") id = value;
      if (key == "name" && value == name) return id;
    }
    return std::string("<none>");
  };
  auto create = [&](const char* name) {
    const ssc::Pairs started = Device({{"CreateSnapshot", ""},
                                       {"VLun", "0"},
                                       {"SnapshotName", name},
                                       {"SnapshotDescription", "by the test"},
                                       {"SnapshotType", "1"}});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(Ended(ask, "GetCreateSnapshotCmdStatus", started[0].second), "Completed") << name;
  };
  create("s1");
  create("s2");
  EXPECT_EQ(listed(false), (std::vector<std::string>{"name=s1", "type=1", "name=s2", "type=1"}));

  // Marked, it is no user snapshot any more.
  EXPECT_EQ(Device({{"DeleteSnapshot", id_of("s1")}, {"Hide", "yes"}}),
            (ssc::Pairs{{"DeleteSnapshot", "Completed"}}));
  EXPECT_EQ(listed(false), (std::vector<std::string>{"name=s2", "type=1"}));
  EXPECT_EQ(listed(true), (std::vector<std::string>{"name=s1", "type=4", "name=s2", "type=1"}));

  const ssc::Pairs deleting = Device({{"DeleteSnapshot", id_of("s2")}});
  ASSERT_EQ(deleting.size(), 1u);
  EXPECT_EQ(Ended(ask, "GetDeleteSnapshotCmdStatus", deleting[0].second), "Completed");
  EXPECT_EQ(listed(true), (std::vector<std::string>{"name=s1", "type=4"}));
}

TEST_F(MirrorDeviceTest, RequestsOfBothLevelsAnswerTheInterfaces) {
  CreateMirror();
  for (storage_service::HostedDevice* device : {static_cast<storage_service::HostedDevice*>(nullptr),
                                                device_.get()}) {
    ssc::Pairs answer;
    // The interface request decides wherever it stands among the pairs.
    ASSERT_EQ(Host().ControlRequest(kType, device,
                                    {{"GetType", ""}, {"x", ""}, {"GetOwnAndPartnersInterfaces", ""}},
                                    &answer),
              ssc::kStatusSuccess);
    // The device's partner does not answer: it keeps its place with its name and no interfaces.
    ASSERT_EQ(answer.size(), device == nullptr ? 11u : 13u);
    EXPECT_EQ(answer[0].first, "CurrentNodeDNSs");
    EXPECT_EQ(answer[9].first, "CurrentNodeTargetName");
    if (device != nullptr) {
      EXPECT_EQ(answer[11], (std::pair<std::string, std::string>{"PartnerNodeTargetName1", "iqn.partner1"}));
      EXPECT_EQ(answer[12], (std::pair<std::string, std::string>{"PartnerNodeNetInterfaces1", ""}));
    }
    ASSERT_EQ(Host().ControlRequest(kType, device, {{"GetOwnAndPartnersControlInterfaces", ""}},
                                    &answer),
              ssc::kStatusSuccess);
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0].first, "CurrentNodeHostName");
    EXPECT_EQ(answer[1].first, "CurrentNodeNetInterfaces");
    EXPECT_EQ(Host().ControlRequest(kType, device, {{"Autoconf", ""}}, &answer),
              ssc::kStatusInvalidParameter);
    EXPECT_EQ(Host().ControlRequest(kType, device, {{"Autoconf", ""}, {"Mode", "Sync"}}, &answer),
              ssc::kStatusSuccess);
    EXPECT_TRUE(answer.empty());
  }
}

TEST_F(MirrorDeviceTest, ModuleRequestsAnswerWithTheirTexts) {
  CreateMirror();
  const std::string cannot = "Failed: operation cannot be completed.";
  const ssc::Pairs dirs = Module({{"ImageDirs", ""}});
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(dirs[0], (std::pair<std::string, std::string>{"ImageDirs", "Total 1"}));
  EXPECT_EQ(dirs[1].first, "ImageDir");
  EXPECT_EQ(dirs[1].second.rfind("images\rCreate Images : 1,Delete Images : 1,View Subfolders : "
                                 "1,Create Folders : 1\rimg,lvdsk\r",
                                 0),
            0u);
  EXPECT_NE(dirs[1].second.find("\r1 1 1 1 1\rSingle\rfirst"), std::string::npos);

  const ssc::Pairs listing = Module({{"ListDir", "images"}});
  ASSERT_EQ(listing.size(), 3u);
  EXPECT_EQ(listing[0], (std::pair<std::string, std::string>{"ListDir", ""}));
  EXPECT_EQ(listing[1].first, "File");
  EXPECT_EQ(listing[1].second.rfind("disk1.img\r", 0), 0u);
  EXPECT_NE(listing[1].second.find("\r0\r0\r4M"), std::string::npos);
  EXPECT_EQ(listing[2].second.rfind("disk1.lvdsk\r", 0), 0u);

  struct Case {
    ssc::Pairs request;
    ssc::Pairs answer;
  };
  const Case cases[] = {
      {{{"CreateDir", "images\\sub"}}, {{"CreateDir", "Completed"}}},
      {{{"CheckExists", "images\\sub\\new.img"}}, {{"CheckExists", "Failed: invalid path provided"}}},
      {{{"CheckExists", "images\\disk1.txt"}},
       {{"CheckExists", "Failed: file has invalid extension. Allowed extensions are: 'img,lvdsk'"}}},
      {{{"CheckExists", "images\\disk1.lvdsk"}}, {{"CheckExists", "Completed"}}},
      {{{"Delete", "images\\sub"}}, {{"Delete", "Completed"}}},
      {{{"Delete", "images"}}, {{"Delete", cannot}}},
      {{{"Delete", "images\\disk1.img"}}, {{"Delete", kOwnedByDevice}}},
      {{{"Delete", "other\\x.img"}}, {{"Delete", cannot}}},
      {{{"CreateImage", "images\\disk1.img"}, {"Size", "1"}},
       {{"CreateImage", "Failed: file already exists"}}},
      {{{"CreateImage", "images\\a|b.img"}, {"Size", "1"}}, {{"CreateImage", cannot}}},
      {{{"CreateImage", "images\\a.vhd"}, {"Size", "1"}},
       {{"CreateImage", "Failed: file has invalid extension. Allowed extensions are: 'img,lvdsk'"}}},
      {{{"CreateImage", "other\\a.img"}}, {{"CreateImage", "Failed: invalid path provided"}}},
      {{{"CreateImage", "images\\e.img"}, {"Size", "1"}, {"Encrypted", "yes"}},
       {{"CreateImage", "Failed: encryption is not supported."}}},
      {{{"CreateImage", "images\\c.img"}, {"Size", "1"}, {"Compressed", "1"}},
       {{"CreateImage", "Failed: compression is not supported."}}},
      {{{"CheckHAHeader", "images\\disk1.lvdsk"}},
       {{"CheckHAHeader", "Valid"}, {"ChapSupported", "Supported"}}},
      {{{"CheckHAHeader", "other\\x.lvdsk"}}, {{"CheckHAHeader", "Failed: invalid path provided"}}},
      {{{"CheckOldHAHeader", "images\\disk1.img"}}, {{"CheckOldHAHeader", "Completed"}, {"Size", "0"}}},
      {{{"CheckOldHAHeader", "images\\none.img"}},
       {{"CheckOldHAHeader", "Failed: Specified file can not be opened"}}},
      {{{"CreateHeader", ""}, {"DeviceHeaderPath", "other\\x.img"}},
       {{"CreateHeader", "Failed: invalid path provided"}}},
      {{{"CreateHeader", ""}, {"DeviceHeaderPath", "images\\y.img"}},
       {{"CreateHeader", "Failed: incomplete parameters set."}}},
      {{{"SetLogLevel", "0"}}, {{"SetLogLevel", "Completed"}}},
      {{{"GetImageList", ""}}, {{"UnknownCommand", cannot}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Module(c.request), c.answer) << c.request[0].first;
  EXPECT_FALSE(fs::exists(volume_ / "images" / "e.img"));
  EXPECT_TRUE(fs::exists(volume_ / "images" / "disk1.img"));
}

// The plug-in loaded on a clock that moves only when the test moves it.
class MirrorDeviceOnClockTest : public MirrorDeviceTest {
 protected:
  std::string Transport() const override { return "msinitiator"; }
  os::ManualClock clock_;
  os::ScopedClockOverride useClock_{clock_};
};

TEST_F(MirrorDeviceOnClockTest, TheDriverCheckWaitsOutTheStoppedInitiatorServiceThenAnswersNo) {
  // No initiator service runs here: the check asks it again after each of its pauses, which
  // end as the clock moves on; it moves on until the answer is there.
  std::future<ssc::Pairs> answer = std::async(std::launch::async, [&] {
    return Module({{"IsDravolinDriverInstalled", ""}});
  });
  while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    clock_.Advance(kInitiatorPauseMilliseconds);
  }
  EXPECT_EQ(answer.get(), (ssc::Pairs{{"IsDravolinDriverInstalled", "No"}}));
}

TEST_F(MirrorDeviceTest, AShortAnswerBufferGetsTheNeededLength) {
  const storage_service::PluginModule* module = nullptr;
  CreateMirror();
  module = &device_->module();
  const ssc::NameValuePair unknown[] = {{"NoSuchRequest", ""}};
  std::vector<uint8_t> buffer(40, 0xEE);
  uint32_t length = static_cast<uint32_t>(buffer.size());
  EXPECT_EQ(module->entry().ControlRequest(nullptr, unknown, 1, buffer.data(), &length),
            ssc::kStatusBufferTooSmall);
  EXPECT_EQ(length, 86u);  // 32 + "UnknownCommand" + "Failed: operation cannot be completed."
  EXPECT_EQ(buffer, std::vector<uint8_t>(40, 0xEE));
  buffer.assign(86, 0xEE);
  EXPECT_EQ(module->entry().ControlRequest(nullptr, unknown, 1, buffer.data(), &length),
            ssc::kStatusSuccess);
  EXPECT_EQ(length, 86u);

  const ssc::NameValuePair dirs[] = {{"ImageDirs", ""}};
  length = 40;
  EXPECT_EQ(module->entry().ControlRequest(nullptr, dirs, 1, buffer.data(), &length),
            ssc::kStatusBufferTooSmall);
  EXPECT_EQ(length, 1420u + 11u);

  const ssc::NameValuePair type[] = {{"GetType", ""}};
  length = 40;
  EXPECT_EQ(module->entry().ControlRequest(device_->handle(), type, 1, buffer.data(), &length),
            ssc::kStatusBufferTooSmall);
  EXPECT_EQ(length, 32u + 5u + 8u);
}

TEST_F(MirrorDeviceTest, CreationRefusesWhatIsNotAnImageOfTheFoldersAndLeavesNothingBehind) {
  CreateMirror();
  auto module = LoadModule();  // the loaded plug-in's own entry points, called one by one
  ASSERT_TRUE(module);
  struct Case {
    const char* file;
    ssc::Status status;
    const char* logged;
  };
  const Case cases[] = {
      {"\\\\.\\PhysicalDrive0", ssc::kStatusInvalidParameter,
       "PLUGIN RAW device '\\\\.\\PhysicalDrive0' is not allowed!\r\n"},
      {"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\..\\x",
       ssc::kStatusInvalidParameter,
       "PLUGIN RAW device '\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\..\\x' is not "
       "allowed!\r\n"},
      {"\\\\.\\C:", ssc::kStatusInvalidParameter, "PLUGIN RAW Volume '\\\\.\\C:' is not allowed!\r\n"},
      {"other\\x.img", ssc::kStatusInvalidParameter, "PLUGIN Could not retreive directory info\r\n"},
      {"images\\x.vhd", ssc::kStatusInvalidParameter,
       "PLUGIN Extension mismatch : 'C:\\images\\x.vhd', allowed: 'img,lvdsk'\r\n"},
      {"images\\missing.img", 2, "PLUGIN CreateFileA('C:\\images\\missing.img') failed, error code 2\r\n"},
      // A header file alone names no storage this core can open: the device is not made.
      {"images\\disk1.lvdsk", ssc::kStatusUnsuccessful,
       "PLUGIN Create('images\\disk1.lvdsk') error (0xc0000001)!\r\n"},
  };
  for (const Case& c : cases) {
    int bogus = 0;
    ssc::DeviceHandle handle = &bogus;
    const ssc::NameValuePair pairs[] = {{"file", c.file}, {"geometry", "64"}};
    EXPECT_EQ(module->entry().Create(&handle, "refused", pairs, 2), c.status) << c.file;
    EXPECT_EQ(handle, nullptr) << c.file;
    EXPECT_TRUE(Logged(c.logged)) << c.logged;
  }
  EXPECT_TRUE(Logged("PLUGIN Wrong 'Sectors per track' value (0x40), must be in range 0x1 - 0x3F.\r\n"));
  const auto listed = Host().Enumerate(kType, false);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 1u);  // mirror1 alone

  // Another service device may be the storage: no image path, no image-file plug-in.
  std::shared_ptr<storage_service::HostedDevice> over;
  ASSERT_NO_FATAL_FAILURE(OpenOverServiceDevice(&over));
  const uint8_t read10[10] = {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  const auto read = over->Execute(read10, {}, 512);
  ASSERT_TRUE(read.good());
  EXPECT_EQ(read.data, std::vector<uint8_t>(512, 0));
  EXPECT_EQ(Host().CloseDevice("mirror2", 0), ssc::kStatusSuccess);
  EXPECT_EQ(Host().CloseDevice("plain1", 0), ssc::kStatusSuccess);
}

// A single node's settings go into its header, so that they are there when the device opens
// again; a failover type the device does not know is refused.
TEST_F(MirrorDeviceTest, SettingsAreWrittenIntoTheHeaderAndReadBackAtTheNextOpen) {
  CreateMirror(/*alone=*/true);
  const fs::path header = volume_ / "images" / "disk1.lvdsk";
  const struct {
    ssc::Pairs request;
    const char* parameter;
  } changes[] = {
      {{{"SetDelayForSynchronization", "100"}}, "<sync_delay>100</sync_delay>"},
      {{{"SyncTrafficShare", "10"}, {"share", "30"}}, "<sync_traffic_share>30</sync_traffic_share>"},
      {{{"SetFailoverConfType", "1"}}, "<failover_conf>1</failover_conf>"},
  };
  for (const auto& c : changes) {
    EXPECT_EQ(Device(c.request), (ssc::Pairs{{c.request[0].first, "Completed"}}));
    std::ifstream in(header);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(c.parameter), std::string::npos) << c.parameter << "\n" << text;
  }
  // Alone, there is no partner to tell and nothing to restore.
  EXPECT_EQ(Device({{"DeleteTargetDevicesAtPartners", ""}}),
            (ssc::Pairs{{"DeleteTargetDevicesAtPartners", "Completed"}}));
  EXPECT_EQ(Device({{"RestoreCurrentNode", ""}}), (ssc::Pairs{{"RestoreCurrentNode", "Completed"}}));

  ASSERT_EQ(Host().CloseDevice("mirror1", 0), ssc::kStatusSuccess);
  ASSERT_NO_FATAL_FAILURE(OpenMirror());
  const ssc::Pairs info = InformationPairs();
  EXPECT_EQ(Value(info, "ha_synch_delay"), "100");
  EXPECT_EQ(Value(info, "ha_sync_traffic_share"), "30");
  EXPECT_EQ(Value(info, "ha_failover_config_type"), "1");
  EXPECT_EQ(Value(info, "ha_partner_nodes_count"), "0");

  // Over another service device the settings go into the header file given with it.
  std::shared_ptr<storage_service::HostedDevice> over;
  ASSERT_NO_FATAL_FAILURE(OpenOverServiceDevice(&over));
  ssc::Pairs answer;
  ASSERT_EQ(Host().ControlRequest(kType, over.get(), {{"SetFailoverConfType", "1"}}, &answer),
            ssc::kStatusSuccess);
  EXPECT_EQ(answer, (ssc::Pairs{{"SetFailoverConfType", "Completed"}}));
  ASSERT_EQ(Host().ControlRequest(kType, over.get(), {{"SetFailoverConfType", "2"}}, &answer),
            ssc::kStatusSuccess);
  EXPECT_EQ(answer, (ssc::Pairs{{"SetFailoverConfType", "Failed: operation cannot be completed."}}));
  EXPECT_EQ(Host().CloseDevice("mirror2", 0), ssc::kStatusSuccess);
  EXPECT_EQ(Host().CloseDevice("plain1", 0), ssc::kStatusSuccess);
}

// A header whose partner secret cannot be unsealed (another node's key, a damaged value) still
// opens: the device serves its data and knows its partner, without that secret.
TEST_F(MirrorDeviceTest, AHeaderWithASecretThatCannotBeOpenedStillOpens) {
  CreateMirror();
  ASSERT_EQ(Host().CloseDevice("mirror1", 0), ssc::kStatusSuccess);
  const fs::path header = volume_ / "images" / "disk1.lvdsk";
  std::string text;
  {
    std::ifstream in(header, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int damaged = 0;
  for (size_t at = text.find("sealed1:"); at != std::string::npos;
       at = text.find("sealed1:", at + 1), ++damaged) {
    char& digit = text[at + 8 + 4];
    digit = digit == '0' ? '1' : '0';
  }
  ASSERT_EQ(damaged, 2);  // the partner's CHAP password and mutual secret
  std::ofstream(header, std::ios::binary | std::ios::trunc) << text;

  ASSERT_NO_FATAL_FAILURE(OpenMirror());
  const ssc::Pairs info = InformationPairs();
  EXPECT_EQ(Value(info, "ha_partner_nodes_count"), "1");
  EXPECT_EQ(Value(info, "ha_partner_node1_target_name"), "iqn.partner1");
  EXPECT_EQ(Value(info, "ha_partner_node1_sync_channels"), "127.1.0.2$3260$0");
  EXPECT_EQ(Value(info, "ha_partner_node1_auth_chap_login"), "initiator");
  EXPECT_EQ(Value(info, "ha_partner_node1_auth_chap_password"), "");
  EXPECT_EQ(Value(info, "ha_partner_node1_auth_mutual_chap_secret"), "");
  EXPECT_EQ(Device({{"SetDelayForSynchronization", "100"}}),
            (ssc::Pairs{{"SetDelayForSynchronization",
                         "Failed: connection with partner node is invalid."}}));
}

// A header is this system's by its signature: a file that carries another is refused with the
// path and the signature it holds, and the device is not made.
TEST_F(MirrorDeviceTest, AHeaderWithAnotherSignatureIsRefused) {
  CreateMirror(/*alone=*/true);
  ASSERT_EQ(Host().CloseDevice("mirror1", 0), ssc::kStatusSuccess);
  const fs::path header = volume_ / "images" / "disk1.lvdsk";
  std::string text;
  {
    std::ifstream in(header, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const size_t at = text.find("signature=\"Lumivane\"");
  ASSERT_NE(at, std::string::npos) << text;
  std::ofstream(header, std::ios::binary | std::ios::trunc)
      << text.replace(at, 20, "signature=\"Forged\"");
  std::string error;
  EXPECT_FALSE(Host().CreateDevice(kType, "mirror1",
                                   {{"file", "images\\disk1.img"},
                                    {"SerialId", "SER0001"},
                                    {"OwnTargetName", "iqn.2026-12.local.lumivane:mirror1"}},
                                   &error));
  EXPECT_TRUE(Logged("PLUGIN CHADevice::CreateDevice: EXITing with failure, the device header "
                     "'C:\\images\\disk1.lvdsk' has the signature 'Forged', not 'Lumivane'!\r\n"))
      << LogText();
  EXPECT_EQ(Host().FindDevice("mirror1"), nullptr);
}

// The browser's Delete spares every file an open device uses, and the folders that hold them:
// deleting the header lost the device's partners at the next start.
TEST_F(MirrorDeviceTest, DeleteRefusesEveryFileOfAnOpenDevice) {
  CreateMirror();
  std::ofstream(volume_ / "images" / "disk1.lvdsk.tmp") << "a save in progress";
  std::ofstream(volume_ / "images" / "other.img") << "x";
  for (const char* path : {"images\\disk1.img", "images\\disk1.lvdsk", "images\\disk1.lvdsk.tmp",
                           "images\\DISK1.LVDSK", "images\\disk1.img."}) {
    EXPECT_EQ(Module({{"Delete", path}}), (ssc::Pairs{{"Delete", kOwnedByDevice}})) << path;
  }
  EXPECT_TRUE(fs::exists(volume_ / "images" / "disk1.img"));
  EXPECT_TRUE(fs::exists(volume_ / "images" / "disk1.lvdsk"));
  EXPECT_TRUE(fs::exists(volume_ / "images" / "disk1.lvdsk.tmp"));
  EXPECT_EQ(Module({{"Delete", "images\\other.img"}}), (ssc::Pairs{{"Delete", "Completed"}}));

  ASSERT_EQ(Host().CloseDevice("mirror1", 0), ssc::kStatusSuccess);
  device_.reset();
  EXPECT_EQ(Module({{"Delete", "images\\disk1.lvdsk.tmp"}}), (ssc::Pairs{{"Delete", "Completed"}}));
  EXPECT_EQ(Module({{"Delete", "images\\disk1.lvdsk"}}), (ssc::Pairs{{"Delete", "Completed"}}));
  EXPECT_FALSE(fs::exists(volume_ / "images" / "disk1.lvdsk"));
}

// An image folder that also serves journal files.
class JournalFolderTest : public MirrorDeviceTest {
 protected:
  std::string ImageFolder() const override {
    return "C:\\images|cdfvm|images|img,lvdsk,lvcbt|first";
  }
};

// A device whose journals are kept in a folder: Delete spares the journal files in it and the
// folder, but not other files beside them, until the device is closed.
TEST_F(JournalFolderTest, DeleteRefusesTheJournalFilesOfAnOpenDevice) {
  fs::create_directories(volume_ / "images" / "journal");
  std::ofstream(volume_ / "images" / "journal" / "disk1.lvcbt") << "a journal";
  std::ofstream(volume_ / "images" / "journal" / "DISK2.LVCBT") << "another journal";
  std::ofstream(volume_ / "images" / "journal" / "notes.img") << "no journal";
  std::ofstream(volume_ / "images" / "loose.lvcbt") << "a journal of no device";
  CreateMirror(true, {{"JournalStorages", "#p0=images\\journal"}});
  for (const char* path :
       {"images\\journal\\disk1.lvcbt", "images\\journal\\DISK2.LVCBT", "images\\journal"}) {
    EXPECT_EQ(Module({{"Delete", path}}), (ssc::Pairs{{"Delete", kOwnedByDevice}}))
        << path << LogText();
  }
  EXPECT_TRUE(fs::exists(volume_ / "images" / "journal" / "disk1.lvcbt"));
  EXPECT_TRUE(fs::exists(volume_ / "images" / "journal" / "DISK2.LVCBT"));
  const ssc::Pairs deleted = {{"Delete", "Completed"}};
  EXPECT_EQ(Module({{"Delete", "images\\journal\\notes.img"}}), deleted);
  EXPECT_EQ(Module({{"Delete", "images\\loose.lvcbt"}}), deleted);

  ASSERT_EQ(Host().CloseDevice("mirror1", 0), ssc::kStatusSuccess);
  device_.reset();
  EXPECT_EQ(Module({{"Delete", "images\\journal\\disk1.lvcbt"}}), deleted);
  EXPECT_FALSE(fs::exists(volume_ / "images" / "journal" / "disk1.lvcbt"));
}

// Requests at a device while it is closed and opened again, straight at the plug-in's entry
// points with no host to hold the device back: each request finds the device or is refused,
// none works on a device that is gone (this crashed the service), and every close succeeds.
TEST_F(MirrorDeviceTest, RequestsRacingTheDevicesCloseFindItOrAreRefused) {
  CreateMirror();
  const storage_service::PluginEntryPoints& entry = device_->module().entry();
  ASSERT_EQ(Host().CloseDevice("mirror1", 0), ssc::kStatusSuccess);
  device_.reset();
  const ssc::NameValuePair creation[] = {{"file", "images\\disk1.img"},
                                         {"SerialId", "SER0001"},
                                         {"OwnTargetName", "iqn.2026-12.local.lumivane:mirror1"}};
  ssc::DeviceHandle first = nullptr;
  ASSERT_EQ(entry.Create(&first, "mirror1", creation, 3), ssc::kStatusSuccess);
  std::atomic<ssc::DeviceHandle> handle{first};
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> answered{0}, unexpected{0};
  std::vector<std::thread> askers;
  for (int i = 0; i < 8; ++i) {
    askers.emplace_back([&, i] {
      // Requests that read the device's settings, its storage and its information.
      const char* names[] = {"GetDeviceInfoInXML", "DisksInfo", "ListDeviceFiles", "SetFlag"};
      const ssc::NameValuePair request[] = {{names[i % 4], "SMISHidden"}, {"FlagValue", "0"}};
      std::vector<uint8_t> buffer(8192);
      while (!stop.load()) {
        uint32_t length = static_cast<uint32_t>(buffer.size());
        const ssc::Status status =
            entry.ControlRequest(handle.load(), request, 2, buffer.data(), &length);
        if (status == ssc::kStatusSuccess) {
          ++answered;
        } else if (status != ssc::kStatusInvalidParameter) {
          ++unexpected;
        }
      }
    });
  }
  // Each device is closed only once a request has found it open: otherwise the askers, which
  // hold the previous handle while the next device is made, may never meet an open device.
  const auto answeredSince = [&](uint64_t before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answered.load() == before) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  };
  constexpr int kCycles = 300;
  int cycle = 0;
  for (uint64_t before = 0; cycle < kCycles; ++cycle) {
    if (!answeredSince(before)) {
      ADD_FAILURE() << "no request found the device open in cycle " << cycle;
      break;
    }
    if (entry.CloseEx(handle.load(), 0) != ssc::kStatusSuccess) break;
    ssc::DeviceHandle next = nullptr;
    if (entry.Create(&next, "mirror1", creation, 3) != ssc::kStatusSuccess) break;
    before = answered.load();
    handle.store(next);
  }
  stop.store(true);
  for (std::thread& t : askers) t.join();
  EXPECT_EQ(cycle, kCycles) << LogText();
  EXPECT_EQ(unexpected.load(), 0u);
  EXPECT_GT(answered.load(), 0u);
  EXPECT_EQ(entry.CloseEx(handle.load(), 0), ssc::kStatusSuccess);
}

}  // namespace
}  // namespace duplane::testing
