// A DeviceHost with the real image device plug-in loaded, its log in a file, and drive C: mapped
// to a temporary folder that the fixture removes again.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "build_tree_paths.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/storage_service/plugin_host/service_hooks.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace storage_service {

inline std::string ImagePluginPath() { return std::string(LUMIVANE_BINARY_DIR "/lib/Vorlanset.so"); }

// Each test gets its own folder, log and host. Tests address the image plug-in by the type name
// "Vorlanset", which SetUp checks against what LoadPlugin reports.
class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the six X's in place with the name it chose.
    char folder[] = "/tmp/plugin-host-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    std::filesystem::create_directories(root_ / "volumes" / "C");
    ASSERT_EQ(os::VolumeTable::Map('C', (root_ / "volumes" / "C").string()), os::kErrorSuccess);
    log_ = std::make_unique<ServiceLog>(3, 0xFFFFFFFFu);
    ASSERT_EQ(log_->OpenFile((root_ / "service.log").string()), os::kErrorSuccess);
    host_ = std::make_unique<DeviceHost>(*log_, hooks_);
    std::string error;
    auto type = host_->LoadPlugin(ImagePluginPath(), {{"vendorid", "LUMIVANE"}}, &error);
    ASSERT_TRUE(type) << error;
    EXPECT_EQ(*type, "Vorlanset");
  }
  // The host goes before the log it was built on, and C: is unmapped before its folder is deleted.
  // The mapping is not owned by the fixture object, so it has to be undone here.
  void TearDown() override {
    host_.reset();
    log_.reset();
    os::VolumeTable::Unmap('C');
    std::filesystem::remove_all(root_);
  }

  // Creates a sparse image of `megabytes` MiB at C:\<name>.img through the plug-in.
  std::string CreateImage(const std::string& name, int megabytes) {
    ssc::Pairs answer;
    const std::string path = "C:\\" + name + ".img";
    EXPECT_EQ(host_->ControlRequest("Vorlanset", nullptr,
                                    {{"CreateImage", path}, {"Size", std::to_string(megabytes)}},
                                    &answer),
              ssc::kStatusSuccess);
    // The status alone does not prove creation, since a refused request also returns success; the
    // path is returned even if these checks fail.
    EXPECT_EQ(answer, (ssc::Pairs{{"CreateImage", "Completed"}}));
    return path;
  }

  // Null on failure, which is recorded without ending the test, so callers must check before using
  // the device.
  std::shared_ptr<HostedDevice> CreateDevice(const std::string& name, const ssc::Pairs& pairs) {
    std::string error;
    auto device = host_->CreateDevice("Vorlanset", name, pairs, &error);
    EXPECT_TRUE(device) << error;
    return device;
  }

  // Flushes first so that lines still buffered are in the file, then reads it whole from the
  // start.
  std::string LogText() {
    log_->Flush();
    std::ifstream in(root_ / "service.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path root_;
  ServiceHooks hooks_;
  // Declared before host_, so that destruction in reverse order also ends the host first.
  std::unique_ptr<ServiceLog> log_;
  std::unique_ptr<DeviceHost> host_;
};

}  // namespace storage_service
