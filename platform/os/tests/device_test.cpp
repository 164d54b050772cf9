// The coordinator's volume and disk tables and the device handles opened through them: names,
// refused entries, the disk-extents answer and the pass-through's checks, with a recording
// handler in place of the iSCSI side.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/os/tests/probe_process.h"
#include "platform/os/tests/temp_folder.h"

namespace os {
namespace {

// The two GUIDs differ only in their last digit, so a lookup that compared less than the whole
// text would mix the volumes up.
constexpr char kVolumeE[] = "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E01}";
constexpr char kVolumeF[] = "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E02}";

// Gives each test its own coordinator folder with a small disk table and volume table, found
// through the environment variable. GoogleTest builds a new fixture per test, so a test may
// overwrite either table without affecting the next.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(kCoordinatorFolderVariable, folder_.path().c_str(), 1);
    // Number, portal, target and LUN. The comment and the blank line must be passed over, and the
    // portal may come with or without a port.
    Write(kDiskTableFile, "# number portal target lun\n"
                          "1 127.0.0.1:3260 iqn.2026-12.local.lumivane:one 0\n"
                          "\n"
                          "2 127.0.0.2 iqn.2026-12.local.lumivane:two 7\n");
    // Each extent reads disk@offset+length in bytes: E: is 2 MiB of disk 1 starting at 1 MiB,
    // while f: spans disks 1 and 2. The lowercase letter is deliberate input; the tests open this
    // volume as F:.
    Write(kVolumeTableFile, std::string(kVolumeE)
                                .append(" E: 1@1048576+2097152\n")
                                .append(kVolumeF)
                                .append(" f: 1@0+1048576 2@4096+65536\n"));
  }
  void TearDown() override {
    // Handlers installed by the tests capture locals of the test body by reference, so none may
    // stay installed once the body has returned.
    SetScsiPassThroughHandler(nullptr);
    unsetenv(kCoordinatorFolderVariable);
  }

  void Write(const char* name, const std::string& text, mode_t mode = 0644) const {
    const std::string path = folder_ / name;
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the mode changes.
    std::ofstream(path, std::ios::trunc) << text;
    // Set explicitly because the mode of a new file depends on the umask, and rewriting an
    // existing file keeps its old mode. The permission test relies on getting exactly the mode it
    // asks for.
    chmod(path.c_str(), mode);
  }

  testing::TempFolder folder_;
};

// Opens the name read-only, asks for its disk extents and unpacks the byte answer. On failure the
// list is empty and *error says why, so callers check both.
std::vector<DiskExtent> Extents(const std::string& name, ErrorCode* error) {
  Device device;
  *error = device.Open(name, kAccessRead, kShareReadWrite);
  if (*error) return {};
  uint8_t answer[4096] = {};
  std::size_t returned = 0;
  *error = device.Control(kIoctlVolumeGetVolumeDiskExtents, nullptr, 0, answer, sizeof answer, &returned);
  if (*error) return {};
  uint32_t count = 0;
  std::memcpy(&count, answer, 4);
  // The reported size must match the count exactly: header plus that many extents, with nothing
  // left over.
  EXPECT_EQ(returned, kDiskExtentsHeaderSize + count * kDiskExtentSize);
  std::vector<DiskExtent> extents(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Within an extent the disk number is at byte 0, the offset at 8 and the length at 16; bytes 4
    // to 7 are skipped. memcpy is used because a byte array promises no alignment for wider
    // integers.
    const uint8_t* at = answer + kDiskExtentsHeaderSize + i * kDiskExtentSize;
    std::memcpy(&extents[i].disk_number, at, 4);
    std::memcpy(&extents[i].starting_offset, at + 8, 8);
    std::memcpy(&extents[i].length, at + 16, 8);
  }
  return extents;
}

TEST_F(DeviceTest, VolumesAnswerTheirExtentsByEveryNameTheyGo) {
  const std::vector<DiskExtent> e = {{1, 1048576, 2097152}};
  const std::vector<DiskExtent> f = {{1, 0, 1048576}, {2, 4096, 65536}};
  // In source form every backslash is doubled: the first name is \\?\Volume{...}. The spellings
  // vary in letter case and in one trailing backslash, and all of them must reach the same volume.
  const struct {
    std::string name;
    std::vector<DiskExtent> extents;
  } cases[] = {
      {std::string("\\\\?\\Volume") + kVolumeE, e},
      {std::string("\\\\?\\Volume") + kVolumeE + "\\", e},
      {"\\\\?\\volume{5d0c8e21-7a44-4f0b-9c3e-1a2b3c4d5e01}", e},
      {"\\\\.\\E:", e},
      {"\\\\.\\e:", e},
      {"\\\\.\\F:", f},
      {std::string("\\\\?\\Volume") + kVolumeF, f},
  };
  for (const auto& c : cases) {
    ErrorCode error = 0;
    EXPECT_EQ(Extents(c.name, &error), c.extents) << c.name;
    EXPECT_EQ(error, kErrorSuccess) << c.name;
  }
}

TEST_F(DeviceTest, NamesOutsideTheTablesAreNotFound) {
  // Near misses of valid names. 4294967297 is 2^32 + 1, which would turn into disk 1 if cut to 32
  // bits; 01 would also read as 1; two trailing backslashes fail where one is accepted.
  const std::vector<std::string> names = {
      "\\\\?\\Volume{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E99}", "\\\\.\\G:", "\\\\.\\PhysicalDrive9",
      "\\\\.\\PhysicalDrive", "\\\\.\\PhysicalDrive-1", "\\\\.\\PhysicalDrive1x", "\\\\.\\PhysicalDrive01",
      "\\\\.\\PhysicalDrive4294967297", "E:", "E:\\", "\\\\?\\E:", "\\\\?\\Volume{5D0C8E21}",
      "\\\\?\\Volume" + std::string(kVolumeE) + "\\\\", "", "\\\\.\\", "\\\\.\\C:\\Windows"};
  for (const std::string& name : names) {
    Device device;
    EXPECT_EQ(device.Open(name, kAccessReadWrite, kShareReadWrite), kErrorFileNotFound) << name;
    // The error is delivered twice, as the return value and as the thread's error, and both must
    // agree.
    EXPECT_EQ(ThreadError(), kErrorFileNotFound) << name;
    EXPECT_FALSE(device.IsOpen()) << name;
  }
  Device disk;
  ASSERT_EQ(disk.Open("\\\\.\\physicaldrive2", kAccessRead, kShareReadWrite), kErrorSuccess);
  uint8_t answer[64];
  // The disk opens, but the extents question belongs to volumes, so a disk handle answers it with
  // an invalid function.
  EXPECT_EQ(disk.Control(kIoctlVolumeGetVolumeDiskExtents, nullptr, 0, answer, sizeof answer), kErrorInvalidFunction);
}

TEST_F(DeviceTest, EntriesThatNameSomethingOutsideTheTablesAreRefused) {
  // Only the first line is good. The others repeat number 1, use port 0, use LUN 256, lack a LUN,
  // carry a secret in a file that others may read (Write's default mode is 0644), or have no
  // numeric disk number.
  Write(kDiskTableFile, "1 127.0.0.1 iqn.x 0\n"
                        "1 127.0.0.1 iqn.duplicate 0\n"
                        "2 127.0.0.1:0 iqn.x 0\n"
                        "3 127.0.0.1 iqn.x 256\n"
                        "4 127.0.0.1 iqn.x\n"
                        "5 127.0.0.1 iqn.x 0 chap-name chap-secret-55\n"
                        "x 127.0.0.1 iqn.x 0\n");
  // Again only the first line holds. H: fails as a whole because disk 3 was refused above,
  // although its extent on disk 1 is fine. I: has no extent, J: has an empty one, and K:'s offset
  // 2^64 - 1 plus 2 would wrap round to 1. The last line repeats the first GUID under another
  // letter.
  Write(kVolumeTableFile, std::string(kVolumeE) + " E: 1@0+4096\n" +
                              "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E03} G: 9@0+4096\n"  // no disk 9
                              "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E04} H: 1@0+4096 3@0+4096\n"
                              "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E05} E: 1@0+4096\n"  // E: twice
                              "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E06} I:\n"
                              "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E07} J: 1@0+0\n"
                              "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E08} K: 1@18446744073709551615+2\n" +
                              kVolumeE + " L: 1@0+4096\n");
  std::vector<std::string> refused;
  const DeviceTables tables = DeviceTables::Load(folder_.path(), &refused);
  ASSERT_EQ(tables.disks().size(), 1u);
  // The first entry for a number stands; the later duplicate does not replace it.
  EXPECT_EQ(tables.disks()[0].target, "iqn.x");
  ASSERT_EQ(tables.volumes().size(), 1u);
  EXPECT_EQ(tables.volumes()[0].letter, 'E');
  // One report per refused line: six from the disk table, seven from the volume table.
  EXPECT_EQ(refused.size(), 6u + 7u);
  // A refusal may describe the entry but must not repeat its CHAP secret.
  for (const std::string& line : refused) EXPECT_EQ(line.find("chap-secret-55"), std::string::npos) << line;

  // The same refusals seen through Open: an entry dropped while loading leaves no name behind, not
  // even the new letter given to a known GUID.
  for (const std::string name : {"\\\\.\\G:", "\\\\.\\H:", "\\\\.\\PhysicalDrive3", "\\\\.\\L:"}) {
    Device device;
    EXPECT_EQ(device.Open(name, kAccessRead, kShareReadWrite), kErrorFileNotFound) << name;
  }
}

TEST_F(DeviceTest, TablesOthersMayWriteAndSecretsOthersMayReadAreRefused) {
  // Write permission for the group is enough to refuse the whole table. The disk table from SetUp
  // is still good, so the single refusal comes from this file.
  Write(kVolumeTableFile, std::string(kVolumeE) + " E: 1@0+4096\n", 0664);
  std::vector<std::string> refused;
  EXPECT_TRUE(DeviceTables::Load(folder_.path(), &refused).volumes().empty());
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("may write it"), std::string::npos) << refused[0];

  // One byte over 1 MiB and nothing but a comment, so the length is the only thing to object to.
  // This write also puts the mode back to 0644.
  Write(kVolumeTableFile, std::string((1 << 20) + 1, '#'));
  refused.clear();
  DeviceTables::Load(folder_.path(), &refused);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("longer than"), std::string::npos) << refused[0];

  const std::string with_secret = "1 127.0.0.1 iqn.x 0 name secret-77\n";
  // The secret makes read permission matter: the same text is refused at 0640 and accepted at
  // 0600. The number of refusals is not checked here, since the oversized volume table is still in
  // place and is refused as well.
  Write(kDiskTableFile, with_secret, 0640);
  refused.clear();
  EXPECT_TRUE(DeviceTables::Load(folder_.path(), &refused).disks().empty());
  Write(kDiskTableFile, with_secret, 0600);
  const DeviceTables tables = DeviceTables::Load(folder_.path());
  ASSERT_EQ(tables.disks().size(), 1u);
  EXPECT_EQ(tables.disks()[0].chap_secret, "secret-77");
}

// The pass-through request's first bytes: length 56, then the rest as the caller set them.
std::vector<uint8_t> Request(std::size_t size) {
  std::vector<uint8_t> request(size);
  // Multiplying by 7 gives distinct neighbouring bytes, so a shifted or partial copy shows up.
  // Byte 2 starts as 2 * 7 + 1 = 15, which makes the handler's later 0x02 visible.
  for (std::size_t i = 0; i < size; ++i) request[i] = uint8_t(i * 7 + 1);
  // The length is a 16-bit field with its low byte first, so 56 is stored as 56, 0.
  request[0] = 56;
  request[1] = 0;
  return request;
}

TEST_F(DeviceTest, PassThroughReachesTheHandlerWithTheDiskAndTheRequest) {
  std::vector<std::string> seen;
  // Stands in for the iSCSI side: it records which disk and how many bytes arrived, and changes
  // one byte so the test can see that its work reaches the caller's output.
  SetScsiPassThroughHandler([&](const DiskEntry& disk, void* request, std::size_t size) {
    seen.push_back(disk.target + " lun " + std::to_string(disk.lun) + " size " + std::to_string(size));
    static_cast<uint8_t*>(request)[2] = 0x02;  // CHECK CONDITION
    return kErrorSuccess;
  });
  // A volume lying on a single disk passes requests on to that disk, so E: arrives at disk 1.
  for (const std::string name : {"\\\\.\\PhysicalDrive2", "\\\\.\\E:"}) {
    Device device;
    ASSERT_EQ(device.Open(name, kAccessReadWrite, kShareReadWrite), kErrorSuccess);
    const std::vector<uint8_t> in = Request(80);
    std::vector<uint8_t> out(80);
    std::size_t returned = 0;
    ASSERT_EQ(device.Control(kIoctlScsiPassThroughDirect, in.data(), in.size(), out.data(), out.size(), &returned),
              kErrorSuccess);
    EXPECT_EQ(returned, 80u);
    // The output must be the request with only the handler's byte changed, which shows that the
    // bytes travelled intact in both directions.
    std::vector<uint8_t> expected = in;
    expected[2] = 0x02;
    EXPECT_EQ(out, expected);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"iqn.2026-12.local.lumivane:two lun 7 size 80",
                                            "iqn.2026-12.local.lumivane:one lun 0 size 80"}));
}

TEST_F(DeviceTest, DeviceControlRefusesWhatTheDeviceCannotTake) {
  bool called = false;
  auto handler = [&](const DiskEntry&, void*, std::size_t) {
    // Each case resets this flag before its call and expects it still false afterwards: a refusal
    // has to come before the handler runs.
    called = true;
    return kErrorSuccess;
  };
  // Four handles, each open throughout: a disk without write access, a volume on one disk, a
  // volume on two disks, and a disk with full access as the baseline for faulty requests.
  Device read_only, volume, spanned, disk;
  ASSERT_EQ(read_only.Open("\\\\.\\PhysicalDrive1", kAccessRead, kShareReadWrite), kErrorSuccess);
  ASSERT_EQ(volume.Open("\\\\.\\E:", kAccessReadWrite, kShareReadWrite), kErrorSuccess);
  ASSERT_EQ(spanned.Open("\\\\.\\F:", kAccessReadWrite, kShareReadWrite), kErrorSuccess);
  ASSERT_EQ(disk.Open("\\\\.\\PhysicalDrive1", kAccessReadWrite, kShareReadWrite), kErrorSuccess);
  std::vector<uint8_t> request = Request(80);
  std::vector<uint8_t> bad_length = Request(80);
  bad_length[0] = 44;
  uint8_t answer[64] = {};
  // Every row has one thing wrong. The sizes sit just under their limits: 55 is one byte short of
  // the 56-byte header, and 31 is one short of the 32 that one extent takes, so 32 is too little
  // for the two extents of F:.
  const struct {
    const char* what;
    Device* device;
    uint32_t code;
    void* in;
    std::size_t in_size, out_size;
    bool with_handler;
    ErrorCode expected;
  } cases[] = {
      {"no handler", &disk, kIoctlScsiPassThroughDirect, request.data(), 80, 80, false, kErrorNotSupported},
      {"read-only handle", &read_only, kIoctlScsiPassThroughDirect, request.data(), 80, 80, true, kErrorAccessDenied},
      {"volume on two disks", &spanned, kIoctlScsiPassThroughDirect, request.data(), 80, 80, true,
       kErrorInvalidFunction},
      {"short request", &disk, kIoctlScsiPassThroughDirect, request.data(), 55, 80, true, kErrorInvalidParameter},
      {"short answer room", &disk, kIoctlScsiPassThroughDirect, request.data(), 80, 55, true, kErrorInvalidParameter},
      {"no request", &disk, kIoctlScsiPassThroughDirect, nullptr, 80, 80, true, kErrorInvalidParameter},
      {"header length not 56", &disk, kIoctlScsiPassThroughDirect, bad_length.data(), 80, 80, true,
       kErrorInvalidParameter},
      {"unknown code", &volume, 0x00070000, request.data(), 80, 80, true, kErrorInvalidFunction},
      {"extents into 31 bytes", &volume, kIoctlVolumeGetVolumeDiskExtents, nullptr, 0, 31, true,
       kErrorInsufficientBuffer},
      {"two extents into room for one", &spanned, kIoctlVolumeGetVolumeDiskExtents, nullptr, 0, 32, true,
       kErrorMoreData},
  };
  for (const auto& c : cases) {
    called = false;
    SetScsiPassThroughHandler(c.with_handler ? ScsiPassThroughHandler(handler) : nullptr);
    std::vector<uint8_t> out(std::max<std::size_t>(c.out_size, 1));
    // Extent queries share one buffer across the cases, so that the count written by the last of
    // them can be read after the loop. An extents row added behind it would change what that check
    // sees.
    void* out_buffer = c.code == kIoctlVolumeGetVolumeDiskExtents ? answer : out.data();
    EXPECT_EQ(c.device->Control(c.code, c.in, c.in_size, out_buffer, c.out_size), c.expected) << c.what;
    EXPECT_EQ(ThreadError(), c.expected) << c.what;
    EXPECT_FALSE(called) << c.what;
  }
  uint32_t count = 0;
  std::memcpy(&count, answer, 4);
  EXPECT_EQ(count, 2u);  // the count travels even when the extents do not fit

  // Never opened, and the handler from the last case is still installed, so the error comes from
  // the handle alone.
  Device closed;
  EXPECT_EQ(closed.Control(kIoctlScsiPassThroughDirect, request.data(), 80, request.data(), 80), kErrorInvalidHandle);
}

// Device handles in the share modes: an exclusive open keeps every other reader and writer of
// the same disk or volume out, here and in another process, until it closes; handles that share
// stand side by side; a volume by letter and by GUID is one device.
class DeviceShareModes : public DeviceTest {};

TEST_F(DeviceShareModes, AnExclusiveOpenKeepsOtherOpensOutInTheProcessAndAcross) {
  const std::string disk = "\\\\.\\PhysicalDrive1";
  {
    // Holds the disk until the end of this block; everything inside runs against the exclusive
    // open, everything after it against a free disk.
    Device exclusive;
    ASSERT_EQ(exclusive.Open(disk, kAccessReadWrite, kShareNone), kErrorSuccess);
    // Only opens that want data from this same device conflict. A handle without data access gets
    // in even with kShareNone, and E: gets in although it lies on this disk, since volume and disk
    // are separate devices here.
    struct Case {
      const char* what;
      std::string name;
      unsigned access;
      unsigned share;
      ErrorCode expected;
    } cases[] = {
        {"a second exclusive open", disk, kAccessReadWrite, kShareNone, kErrorSharingViolation},
        {"a reader that shares all", disk, kAccessRead, kShareReadWrite, kErrorSharingViolation},
        {"the same disk in another spelling", "\\\\.\\physicaldrive1", kAccessRead, kShareReadWrite,
         kErrorSharingViolation},
        {"a handle without data access", disk, kAccessNone, kShareNone, kErrorSuccess},
        {"another disk", "\\\\.\\PhysicalDrive2", kAccessReadWrite, kShareNone, kErrorSuccess},
        {"a volume on the disk (another device)", "\\\\.\\E:", kAccessRead, kShareReadWrite, kErrorSuccess},
    };
    for (const Case& c : cases) {
      // Declared inside the loop so each admitted handle closes before the next case and cannot
      // affect it.
      Device other;
      EXPECT_EQ(other.Open(c.name, c.access, c.share), c.expected) << c.what;
      EXPECT_EQ(other.IsOpen(), c.expected == kErrorSuccess) << c.what;
    }
    os::testing::ProbeProcess probe({"open-device", disk, "1", "3"});
    EXPECT_EQ(probe.ReadLine(), "result 32") << "another process is kept out too";
  }
  // Closed: the disk is free again, to another process first.
  os::testing::ProbeProcess holder({"hold-device", disk, "3", "0"});
  // Waiting for this line makes sure the other process holds the disk before the open below is
  // tried; otherwise either process could come first.
  ASSERT_EQ(holder.ReadLine(), "result 0");
  Device refused;
  EXPECT_EQ(refused.Open(disk, kAccessRead, kShareReadWrite), kErrorSharingViolation);
  EXPECT_EQ(ThreadError(), kErrorSharingViolation);
  // The end of its input tells the holder to finish. Waiting for its exit comes before the next
  // open, so its handle is certain to be gone.
  holder.CloseInput();
  EXPECT_EQ(holder.Wait(), 0);
  Device admitted;
  EXPECT_EQ(admitted.Open(disk, kAccessRead, kShareRead), kErrorSuccess);
  // A read that shares only reading keeps a writer out, and lets a reader in.
  Device writer, reader;
  // The writer offers to share everything, but the handle already open allows only readers beside
  // it. The access asked for has to suit the handles already there, not just the other way round.
  EXPECT_EQ(writer.Open(disk, kAccessReadWrite, kShareReadWrite), kErrorSharingViolation);
  EXPECT_EQ(reader.Open(disk, kAccessRead, kShareReadWrite), kErrorSuccess);
}

TEST_F(DeviceShareModes, AVolumeByLetterAndByGuidIsOneDeviceAndAMovedHandleKeepsItsPlace) {
  Device by_letter;
  ASSERT_EQ(by_letter.Open("\\\\.\\F:", kAccessRead, kShareRead), kErrorSuccess);
  Device by_guid;
  // The handle opened by letter shares only reading, so asking for write access by GUID must fail.
  // Were the two names separate devices, this open would succeed.
  EXPECT_EQ(by_guid.Open(std::string("\\\\?\\Volume") + kVolumeF, kAccessReadWrite, kShareReadWrite),
            kErrorSharingViolation);
  Device moved(std::move(by_letter));
  // Uses the same object again, since a refused open leaves it closed and ready for another try.
  // The move must neither release the volume nor leave it held twice.
  EXPECT_EQ(by_guid.Open(std::string("\\\\?\\Volume") + kVolumeF + "\\", kAccessReadWrite, kShareReadWrite),
            kErrorSharingViolation)
      << "the moved handle still holds the volume";
  moved.Close();
  // Succeeds while by_letter is still in scope, which shows that the moved-from handle kept no
  // hold of its own.
  EXPECT_EQ(by_guid.Open(std::string("\\\\?\\Volume") + kVolumeF, kAccessReadWrite, kShareReadWrite),
            kErrorSuccess);
}

}  // namespace
}  // namespace os
