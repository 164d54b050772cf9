// A storage service's plug-in host in the test's process with the real image-file device
// (lib/Vorlanset.so) loaded, the mirror core's module initialised over it (user-mode initiator
// links) and volume C: in a temporary folder, for tests that drive the core over real storage.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "build_tree_paths.h"
#include "mirror_plugin/core/device_core.h"
#include "platform/os/error.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/storage_service/plugin_host/plugin_module.h"
#include "platform/storage_service/plugin_host/service_hooks.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace duplane::testing {

namespace fs = std::filesystem;

// The service's answers that reach beyond the device host: a plug-in's requests to abort the
// tasks of a target's sessions and to serve a snapshot are recorded and answered 0.
class RecordingHooks final : public storage_service::ServiceHooks {
 public:
  struct Abort {
    std::string target;
    uint64_t lun = 0;
    std::vector<std::string> excepted;
  };
  uint32_t AbortTasks(std::string_view target, uint64_t lun,
                      const std::vector<std::string>& excepted, uint8_t) override {
    std::lock_guard hold(lock_);
    aborts_.push_back(Abort{std::string(target), lun, excepted});
    return 0;
  }
  std::vector<Abort> aborts() {
    std::lock_guard hold(lock_);
    return aborts_;
  }
  struct Exposure {
    std::string type, device, storage_path;
    uint32_t snapshot_id = 0;
    std::string target;
    bool operator==(const Exposure&) const = default;
  };
  uint32_t ExposeSnapshot(std::string_view type, std::string_view device,
                          std::string_view storage_path, uint32_t snapshot_id,
                          std::string_view target) override {
    std::lock_guard hold(lock_);
    exposures_.push_back({std::string(type), std::string(device), std::string(storage_path),
                          snapshot_id, std::string(target)});
    return 0;
  }
  std::vector<Exposure> exposures() {
    std::lock_guard hold(lock_);
    return exposures_;
  }

 private:
  std::mutex lock_;
  std::vector<Abort> aborts_;
  std::vector<Exposure> exposures_;
};

class ImageDeviceHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/duplane-storage-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    fs::create_directories(root_ / "volumes" / "C" / "images");
    ASSERT_EQ(os::VolumeTable::Map('C', (root_ / "volumes" / "C").string()), os::kErrorSuccess);
    log_ = std::make_unique<storage_service::ServiceLog>(3, 0xFFFFFFFFu);
    ASSERT_EQ(log_->OpenFile((root_ / "service.log").string()), os::kErrorSuccess);
    host_ = std::make_unique<storage_service::DeviceHost>(*log_, hooks_);
    std::string error;
    ASSERT_TRUE(host_->LoadPlugin(std::string(LUMIVANE_BINARY_DIR "/lib/Vorlanset.so"), {},
                                  &error))
        << error;
    ASSERT_EQ(CHADevice::initialize_module(log_.get(), &storage_service::DeviceHost::Callback,
                                           host_.get(), HA_TRANSPORT_INTERNAL, 0, 0),
              0u);
  }
  void TearDown() override {
    host_->Shutdown();
    host_.reset();
    CHADevice::DeinitializeModule();
    os::VolumeTable::Unmap('C');
    log_.reset();
    fs::remove_all(root_);
  }

  // A sparse image file of `bytes` and the image device `name` over it.
  std::shared_ptr<storage_service::HostedDevice> Plain(const std::string& name, uint64_t bytes,
                                                       ssc::Pairs more = {}) {
    const fs::path file = root_ / "volumes" / "C" / "images" / (name + ".img");
    std::ofstream(file).put('\0');
    fs::resize_file(file, bytes);
    ssc::Pairs pairs{{"file", "C:\\images\\" + name + ".img"}};
    pairs.insert(pairs.end(), more.begin(), more.end());
    std::string error;
    auto device = host_->CreateDevice("Vorlanset", name, pairs, &error);
    EXPECT_TRUE(device) << error;
    return device;
  }
  // The creation that the plug-in's entry point makes for the device `target` whose header is
  // at `header` over the service device `storage`.
  static DeviceCreation CreationOver(const std::string& target, const std::string& header,
                                     const std::string& storage, const std::string& serial) {
    DeviceCreation creation;
    creation.own_target_name = target;
    creation.header_path = header;
    creation.storage_name = storage;
    creation.serial_id = serial;
    EXPECT_EQ(CHADevice::get_storage_device_interface_by_name(storage, &creation.storage), 0u);
    return creation;
  }
  // The image device's nine entry points as a plug-in that binds them itself holds them.
  static ssc::StorageDeviceInterface EntryPoints(const storage_service::PluginModule& module) {
    const storage_service::PluginEntryPoints& e = module.entry();
    ssc::StorageDeviceInterface entry{};
    entry.m_funcSscPort_Create = e.Create;
    entry.m_funcSscPort_Close = e.Close;
    entry.m_funcSscPort_Dispatch = e.Dispatch;
    entry.m_funcSscPort_Prepare = e.Prepare;
    entry.m_funcSscPort_CommandCompleted = e.CommandCompleted;
    entry.m_funcSscPort_RegisterSession = e.RegisterSession;
    entry.m_funcSscPort_UnregisterSession = e.UnregisterSession;
    entry.m_funcSscPort_GetDeviceInfo = e.GetDeviceInfo;
    entry.m_funcSscPort_ControlRequest = e.ControlRequest;
    return entry;
  }

  fs::path root_;
  RecordingHooks hooks_;
  std::unique_ptr<storage_service::ServiceLog> log_;
  std::unique_ptr<storage_service::DeviceHost> host_;
};

}  // namespace duplane::testing
