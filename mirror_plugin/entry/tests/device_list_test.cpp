/*
 * Checks the device list and the volume scan that feeds it. Descriptors are made and pushed on the
 * process-wide list, then read back through lookups, the enumeration and the device information,
 * whose byte answers are decoded again by the pair codec. The scan tests replace the system's
 * volumes with an in-memory table, change it between scans and compare the names left in the list.
 * No listed device is ever opened here, so a rescan is free to drop any of them.
 */
#include "mirror_plugin/entry/device_list.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/entry/volume_scan.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

// The list outlives a test, so it is emptied on both sides: devices left by another test would
// change the order and sizes expected here.
class DeviceListTest : public ::testing::Test {
 protected:
  void SetUp() override { Devices().Clear(); }
  void TearDown() override { Devices().Clear(); }

  // Takes the list's lock itself, yet the volume tests call it while holding that lock, so it
  // relies on a lock the same thread may take again.
  void Add(const std::string& name, const std::string& file) {
    std::lock_guard hold(Devices().lock());
    Devices().PushFront(
        MakeDeviceDescriptor(name, 0, file, DeviceFlags{true, false, true, false}, ""));
  }
};

// The order is compared along with the content. An empty file with default flags leaves only the
// header and storage pairs.
TEST_F(DeviceListTest, DescriptorPairsComeInTheirOrder) {
  EXPECT_EQ(
      MakeDeviceDescriptor("a", 65536, "C:\\a.img", DeviceFlags{true, false, true, false}, "store")
          ->pairs,
      (ssc::Pairs{{"header", "65536"},
                  {"file", "C:\\a.img"},
                  {"buffering", "yes"},
                  {"asyncmode", "no"},
                  {"readonly", "yes"},
                  {"highavailability", "no"},
                  {"storage", "store"}}));
  EXPECT_EQ(MakeDeviceDescriptor("b", 0, "", DeviceFlags{}, "store")->pairs,
            (ssc::Pairs{{"header", "0"}, {"storage", "store"}}));
}

TEST_F(DeviceListTest, LookupsIgnoreCaseAndReturnTheLink) {
  Add("first", "C:\\one.img");
  Add("second", "\\\\.\\D:");
  DeviceList& list = Devices();
  DeviceDescriptor** link = list.FindByName("FIRST");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ((*link)->name, "first");
  // A lookup returns the address of the pointer that leads to the device, not the device: the
  // predecessor's next or, for the newest, the list's first link. That lets a caller unlink it
  // without a second walk.
  EXPECT_EQ(link, &list.head()->next);  // newest first: "first" follows "second"
  EXPECT_EQ(list.FindByParameter("FILE", "\\\\.\\d:"), list.first_link());
  EXPECT_EQ(list.FindByParameter("file", "C:\\none.img"), nullptr);
  EXPECT_EQ(list.FindByName("third"), nullptr);
}

TEST_F(DeviceListTest, EnumerationWritesTheServicesDeviceList) {
  // An empty list still takes 16 bytes. A shorter buffer is refused, and length is set to the size
  // needed.
  uint32_t length = 16;
  uint8_t buffer[16];
  EXPECT_EQ(List_EnumerateDevices(buffer, &length), ssc::kStatusSuccess);
  EXPECT_EQ(length, 16u);
  length = 8;
  EXPECT_EQ(List_EnumerateDevices(buffer, &length), ssc::kStatusBufferTooSmall);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(List_EnumerateDevices(buffer, nullptr), ssc::kStatusInvalidParameter);

  Add("first", "C:\\one.img");
  Add("second", "C:\\two.img");
  length = 32;
  // 32 bytes are too few for two devices, so the null buffer counts as a question about the size.
  // Once length is sufficient, the same null buffer is an invalid parameter.
  EXPECT_EQ(List_EnumerateDevices(nullptr, &length), ssc::kStatusBufferTooSmall);
  const uint32_t needed = length;
  EXPECT_EQ(List_EnumerateDevices(nullptr, &length), ssc::kStatusInvalidParameter);
  std::vector<uint8_t> answer(needed);
  length = needed;
  ASSERT_EQ(List_EnumerateDevices(answer.data(), &length), ssc::kStatusSuccess);
  const auto devices = ssc::ReadDeviceList(answer.data(), length);
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 2u);
  EXPECT_EQ((*devices)[0].name, "second");
  EXPECT_EQ((*devices)[1].name, "first");
  EXPECT_EQ((*devices)[1].pairs[1], (std::pair<std::string, std::string>{"file", "C:\\one.img"}));
}

TEST_F(DeviceListTest, DeviceInfoOfAListedDeviceAndOfAnUnknownHandle) {
  Add("first", "C:\\one.img");
  // The handle is the address of the descriptor itself.
  const void* handle = Devices().head();
  uint32_t length = 0;
  EXPECT_EQ(List_GetDeviceInfo(handle, nullptr, &length), ssc::kStatusBufferTooSmall);
  std::vector<uint8_t> answer(length);
  ASSERT_EQ(List_GetDeviceInfo(handle, answer.data(), &length), ssc::kStatusSuccess);
  const auto device = ssc::ReadDeviceEntry(answer.data(), length);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->name, "first");
  // One header, one file and four flags; the empty storage adds no pair.
  EXPECT_EQ(device->pairs.size(), 6u);

  int elsewhere = 0;
  for (const void* unknown :
       {static_cast<const void*>(nullptr), static_cast<const void*>(&elsewhere)}) {
    // Reset in each round, because a refused call sets it to 0 and the check below would otherwise
    // prove nothing the second time.
    length = 100;
    EXPECT_EQ(List_GetDeviceInfo(unknown, answer.data(), &length), ssc::kStatusInvalidParameter);
    EXPECT_EQ(length, 0u);
  }
}

// Volumes as a table: mount points, unmounted volumes, which ones are disks and which are mounted.
class FakeVolumes final : public VolumeSource {
 public:
  std::map<std::string, std::string> mount_points;  // "C:\" -> volume name
  // Volume names end in a backslash here and in mount_points, while the paths used as keys below
  // are written without it, as in "\\.\C:" or "\\?\Volume{f0}".
  std::vector<std::string> all;
  // A path without an entry answers success and so counts as a disk.
  std::map<std::string, os::ErrorCode> extents_error;
  std::map<std::string, bool> mounted;
  std::vector<std::string> unopenable;

  std::optional<std::string> VolumeNameForMountPoint(const std::string& mount_point) override {
    auto it = mount_points.find(mount_point);
    if (it == mount_points.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> EnumerateVolumes() override { return all; }
  os::ErrorCode OpenForAttributes(const std::string& path) override {
    for (const std::string& u : unopenable) {
      if (u == path) return os::kErrorFileNotFound;
    }
    return os::kErrorSuccess;
  }
  os::ErrorCode QueryDiskExtents(const std::string& path) override {
    auto it = extents_error.find(path);
    return it == extents_error.end() ? os::kErrorSuccess : it->second;
  }
  os::ErrorCode OpenForReadWrite(const std::string&) override { return os::kErrorSuccess; }
  // An unknown path is added as false, which makes volumes unmounted unless a test says otherwise.
  bool IsMounted(const std::string& path) override { return mounted[path]; }
};

// Newest first, as the list is linked. The callers hold the list's lock during the walk.
std::vector<std::string> Names(DeviceList& list) {
  std::vector<std::string> names;
  for (const DeviceDescriptor* d = list.head(); d != nullptr; d = d->next) names.push_back(d->name);
  return names;
}

TEST_F(DeviceListTest, VolumesBecomeNumberedDevicesAndNumbersAreReused) {
  testing::CaptureLogger logger;
  testing::ScopedServiceLogger installed(&logger);
  const std::string c = "\\\\?\\Volume{c0}\\";
  const std::string d = "\\\\?\\Volume{d0}\\";
  const std::string hidden = "\\\\?\\Volume{e0}\\";
  const std::string cdrom = "\\\\?\\Volume{f0}\\";
  FakeVolumes volumes;
  // Three mount points but two volumes: E: must not produce a second device for the volume of C:.
  volumes.mount_points = {{"C:\\", c}, {"D:\\", d}, {"E:\\", c}};  // E: is C: again
  volumes.all = {c, d, hidden, cdrom};
  volumes.mounted = {{"\\\\.\\C:", true}, {"\\\\.\\D:", true}};
  volumes.extents_error = {{"\\\\?\\Volume{f0}", 1}};
  DeviceList& list = Devices();
  std::lock_guard hold(list.lock());
  Add("plain", "C:\\images\\one.img");
  ScanVolumes(list, volumes, "vol");
  // C:, D: and the volume without a mount point take 0, 1 and 2 in that order, each pushed to the
  // front. The fourth volume fails the disk query and uses up no number.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"vol2", "vol1", "vol0", "plain"}));
  EXPECT_EQ(*list.FindByName("vol0")[0]->Value("file"), "\\\\.\\C:");
  EXPECT_EQ(*list.FindByName("vol0")[0]->Value("header"), "0");
  // Without a mount point the device's file is the volume name less its trailing backslash. Its
  // header is 65536, against 0 for the mounted C:.
  EXPECT_EQ(*list.FindByName("vol2")[0]->Value("file"), "\\\\?\\Volume{e0}");
  EXPECT_EQ(*list.FindByName("vol2")[0]->Value("header"), "65536");

  // D: goes away: its descriptor is dropped with the plain file, and a later scan gives the freed
  // number to the next new volume.
  volumes.mount_points.erase("D:\\");
  volumes.all = {c, hidden, cdrom};
  // The old path must also fail to open, as it does for a volume that is really gone.
  volumes.unopenable = {"\\\\.\\D:"};
  RescanDevices(list, &volumes, "vol");
  // The survivors keep their names and order: vol2 does not move down to the free 1.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"vol2", "vol0"}));
  volumes.all.push_back("\\\\?\\Volume{g0}\\");
  RescanDevices(list, &volumes, "vol");
  // The new volume takes 1, the lowest free number, but stands first because it was added last.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"vol1", "vol2", "vol0"}));
  EXPECT_EQ(*list.FindByName("vol1")[0]->Value("file"), "\\\\?\\Volume{g0}");

  bool logged_cdrom = false;
  // The scans log other lines too, so one match among all the messages is enough.
  for (const std::string& message : logger.Messages()) {
    logged_cdrom |= message == "[21] '\\\\?\\Volume{f0}' is not a hard drive volume (err: 1)\r\n";
  }
  EXPECT_TRUE(logged_cdrom);
}

TEST_F(DeviceListTest, RescanWithoutVolumesKeepsNothingButOpenDevices) {
  DeviceList& list = Devices();
  std::lock_guard hold(list.lock());
  Add("plain", "C:\\images\\one.img");
  Add("raw", "\\\\.\\PhysicalDrive0");
  // With no volume source nothing is scanned back in, and neither the image file nor the raw disk
  // path is open, so both go.
  RescanDevices(list, nullptr, "vol");
  EXPECT_EQ(list.head(), nullptr);
}

}  // namespace
}  // namespace duplane
