// Partner data writes that reach the storage: a mirrored device over the real image-file device
// in the storage service's plug-in host, bound through the service's interface record.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "build_tree_paths.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "mirror_plugin/testing/partner_nodes.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/session_info.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/storage_service/plugin_host/service_hooks.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace duplane {
namespace {

namespace fs = std::filesystem;

constexpr char kPartnerIqn[] = "iqn.2026-12.local.lumivane:node-b";

class ReplicaDevice final : public CHADevice {
 public:
  explicit ReplicaDevice(uint32_t type) {
    set_node(1, type);
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(testing::PartnerNodeFor(this, 1, 1, kPartnerIqn));
    partner_lock.leave_writer();
  }
  bool polling = false;
  bool IsSyncProgressPollingActive() override { return polling; }
  // Binds the service device as the storage, without a header: the node keeps the type it was
  // made with (a header would make a replica on this storage refuse to open).
  uint32_t BindStorage(ssc::StorageDeviceInterface* storage) {
    const uint32_t bound = m_StorageDevice.InitializeByInterface(storage);
    return bound != 0 ? bound : m_StorageDevice.UpdateFeaturesInfo();
  }
};

class PartnerWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/duplane-partner-write-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    fs::create_directories(root_ / "volumes" / "C");
    ASSERT_EQ(os::VolumeTable::Map('C', (root_ / "volumes" / "C").string()), os::kErrorSuccess);
    log_ = std::make_unique<storage_service::ServiceLog>(1, 0xFFFFFFFFu);
    ASSERT_EQ(log_->OpenFile((root_ / "service.log").string()), os::kErrorSuccess);
    host_ = std::make_unique<storage_service::DeviceHost>(*log_, hooks_);
    std::string error;
    ASSERT_TRUE(host_->LoadPlugin(std::string(LUMIVANE_BINARY_DIR) + "/lib/Vorlanset.so", {},
                                  &error))
        << error;
    ASSERT_EQ(CHADevice::initialize_module(log_.get(), &storage_service::DeviceHost::Callback,
                                           host_.get(), HA_TRANSPORT_INTERNAL, 0, 0),
              0u);
    image_ = root_ / "volumes" / "C" / "disk.img";
    std::ofstream(image_).put('\0');
    fs::resize_file(image_, 1 << 20);
    ASSERT_TRUE(host_->CreateDevice("Vorlanset", "disk", {{"file", "C:\\disk.img"}}, &error))
        << error;
  }
  void TearDown() override {
    host_->Shutdown();
    host_.reset();
    CHADevice::DeinitializeModule();
    os::VolumeTable::Unmap('C');
    log_.reset();
    fs::remove_all(root_);
  }

  // Binds `device` to the image device.
  void Open(ReplicaDevice& device) {
    ssc::StorageDeviceInterface* storage = nullptr;
    ASSERT_EQ(CHADevice::get_storage_device_interface_by_name("disk", &storage), 0u);
    ASSERT_EQ(device.BindStorage(storage), 0u);
  }
  // A partner data write of `type` of one block at `lba` filled with `fill`, sent by the partner
  // and run to its end: the SCSI status it completed with.
  uint8_t Send(CHADevice& device, uint64_t lba, uint8_t type, uint8_t fill) {
    ssc::SessionInfoList session{};
    const std::string name = kPartnerIqn;
    session.TotalLength = sizeof session;
    session.Session.EntrySize = sizeof session.Session;
    session.Session.EntryKind = ssc::kSessionEntry;
    session.Session.InitiatorName = name.c_str();
    std::vector<uint8_t> data(512, fill);
    uint8_t sense[18] = {};
    ssc::BufferDescriptor buffer{512, 0, data.data()};
    ssc::LUMIVANE_SCSI_COMMAND command{};
    command.m_Length = ssc::kScsiCommandLength;
    command.CdbLength = 16;
    EncodePartnerWriteCdb({lba, 1, type}, command.m_Cdb);
    command.m_DirectionFlags = ssc::kDataOut;
    command.m_DataTransferLength = 512;
    command.m_DataBuffers = {1, 0, &buffer};
    command.m_SenseInfoBuffer = sense;
    command.m_SenseInfoBufferLength = sizeof sense;
    command.m_SessionInfo = &session;
    os::Event done(os::EventReset::kManual, false);
    CTaskPool pool;
    CSscRequestTask task;
    task.Initialize(&device, &command, kSscRequestFromPartner, &pool,
                    [](void* event) { static_cast<os::Event*>(event)->Set(); }, &done);
    if (task.ExecuteTask() == 997) {
      EXPECT_EQ(os::WaitForOne(done, os::kInfinite), os::kWaitObject0);
      EXPECT_EQ(pool.PopTask(), &task);  // back in its pool once complete
    } else {
      task.CompleteTask();
    }
    EXPECT_EQ(device.m_BlocksBarrier.size(), 0u);
    return command.m_ScsiStatus;
  }
  uint8_t ImageByte(uint64_t offset) {
    std::ifstream in(image_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<uint8_t>(in.get());
  }

  fs::path root_;
  fs::path image_;
  storage_service::ServiceHooks hooks_;
  std::unique_ptr<storage_service::ServiceLog> log_;
  std::unique_ptr<storage_service::DeviceHost> host_;
};

TEST_F(PartnerWrites, WriteTypesOnEachKindOfNode) {
  ReplicaDevice mirror(SYNCH_MIRROR);
  Open(mirror);
  for (uint8_t type : {0, 1, 3, 4}) {
    EXPECT_EQ(Send(mirror, 10 + type, type, 0x40 + type), ssc::kScsiGood) << int(type);
    EXPECT_EQ(ImageByte((10 + type) * 512), 0x40 + type) << int(type);
  }
  EXPECT_EQ(Send(mirror, 20, 2, 0x77), ssc::kScsiCheckCondition);  // no synchronisation runs
  EXPECT_EQ(ImageByte(20 * 512), 0);
  mirror.polling = true;
  EXPECT_EQ(Send(mirror, 20, 2, 0x77), ssc::kScsiGood);
  EXPECT_EQ(ImageByte(20 * 512), 0x77);
  // Beyond the storage's end: the storage's own refusal comes back.
  EXPECT_EQ(Send(mirror, 4096, 3, 0x11), ssc::kScsiCheckCondition);
  EXPECT_EQ(mirror.CloseDevice(nullptr, 0), 0u);

  ReplicaDevice replica(2);
  Open(replica);
  EXPECT_EQ(Send(replica, 30, 1, 0x66), ssc::kScsiGood);  // ignored, never written
  EXPECT_EQ(ImageByte(30 * 512), 0);
  EXPECT_EQ(Send(replica, 31, 3, 0x67), ssc::kScsiGood);
  EXPECT_EQ(ImageByte(31 * 512), 0x67);
  EXPECT_EQ(replica.CloseDevice(nullptr, 0), 0u);
}

}  // namespace
}  // namespace duplane
