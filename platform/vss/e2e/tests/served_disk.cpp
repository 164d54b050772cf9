#include "platform/vss/e2e/tests/served_disk.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "build_tree_paths.h"
#include "platform/os/device_tables.h"
#include "platform/storage_service/config/service_config.h"

namespace vss_test {
namespace {

test_support::NodeOptions Options() {
  test_support::NodeOptions options;
  options.demo_image_mib.reset();
  options.extra_arguments = {"--plugin", std::string(LUMIVANE_BINARY_DIR) + "/lib/" + test_support::kScriptedVssModule};
  return options;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::trunc);
  file << text;
}

}  // namespace

ServedDisk::ServedDisk(const test_support::TemporaryFolder& folder) : folder_(folder), nodes_(1, Options()) {
  setenv(os::kCoordinatorFolderVariable, folder_.path().c_str(), 1);
  const std::string address = test_support::StorageNodes::AddressOf(1);
  WriteFile(folder_.Path(os::kDiskTableFile), "# disk portal target lun\n"
                                              "1 " + address + ":3260 " + kOpenTarget + " 0\n"
                                              "2 " + address + " " + kChapTarget + " 0\n"
                                              "3 127.0.0.1:9 " + kOpenTarget + " 0\n");
  WriteFile(folder_.Path(os::kVolumeTableFile), std::string(kVolumeE) + " E: 1@1048576+1048576\n" + kVolumeF +
                                                    " f: 1@0+1048576 2@0+4096\n" +
                                                    kVolumeG + " G: 3@0+4096\n");
  WriteScript({});
}

ServedDisk::~ServedDisk() { unsetenv(os::kCoordinatorFolderVariable); }

bool ServedDisk::Start(std::string* error) {
  const auto config = storage_service::ServiceConfig::Open(nodes_.node(1).data_folder, error);
  if (!config) return false;
  storage_service::DeviceRecord device;
  device.name = "vss-disk";
  device.type = test_support::kScriptedVssDeviceType;
  device.pairs = {{test_support::kScriptPairName, folder_.Path("script")},
                  {test_support::kRecordPairName, folder_.Path("record")}};
  storage_service::TargetRecord open;
  open.name = kOpenTarget;
  open.luns = {{0, device.name}};
  storage_service::TargetRecord chap = open;
  chap.name = kChapTarget;
  chap.initiator_chap = storage_service::ChapCredential{"vss-initiator", "vss-secret-1234"};
  if (!config->PutDevice(device, error) || !config->PutTarget(open, error) || !config->PutTarget(chap, error)) {
    return false;
  }
  return nodes_.StartAll(error);
}

void ServedDisk::WriteScript(const test_support::VssScript& script) const {
  WriteFile(folder_.Path("script"), test_support::FormatVssScript(script));
}

std::vector<test_support::RecordedCommand> ServedDisk::Record() const {
  return test_support::ReadVssRecord(folder_.Path("record"));
}

void ServedDisk::ClearRecord() const { std::remove(folder_.Path("record").c_str()); }

}  // namespace vss_test
