// Device handles of a served disk in this process: the direct pass-through request reaches the
// scripted device on the LUN byte for byte and its answers come back byte for byte; a disk whose
// login fails gives the initiator's error.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "platform/iscsi/common/pass_through.h"
#include "platform/iscsi/disk_pass_through/disk_pass_through.h"
#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/vss/e2e/tests/served_disk.h"
#include "platform/wire/vss/vss_command.h"

namespace vss_test {
namespace {

constexpr uint8_t kUntouched = 0xEE;

// The 80-byte request: the pass-through header and 24 bytes of room for sense.
struct Request {
  initiator::ScsiPassThroughRequest header = initiator::EmptyPassThroughRequest();
  uint8_t more_sense_room[6] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
};
static_assert(sizeof(Request) == 80);

class PassThroughTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(disk_.Start(&error)) << error;
    initiator::InstallDiskPassThrough();
  }
  void TearDown() override { os::SetScsiPassThroughHandler(nullptr); }

  test_support::TemporaryFolder folder_{"lumivane-vss-disk"};
  ServedDisk disk_{folder_};
};

// A vendor command whose every byte after the signature says something of its own.
std::vector<uint8_t> VendorCdb(uint8_t sub_code) {
  std::vector<uint8_t> cdb(vss_protocol::kVssCdbLength);
  vss_protocol::BuildVssCdb(cdb.data(), sub_code);
  for (int i = 6; i < 16; ++i) cdb[i] = uint8_t(0x30 + i);
  return cdb;
}

std::vector<uint8_t> FixedSense(uint8_t key, uint8_t asc, uint8_t ascq) {
  std::vector<uint8_t> sense = {0x70, 0, key, 0, 0, 0, 0, 10, 0, 0, 0, 0, asc, ascq, 0, 0, 0, 0};
  sense[15] = 0x80;  // a field pointer beside the key, carried like any other byte
  return sense;
}

TEST_F(PassThroughTest, TheRequestReachesTheLunAndItsAnswersComeBackByteForByte) {
  test_support::VssScript script;
  script.probe.sense = FixedSense(0x05, 0x20, 0x00);
  script.prepare_busy = 2;
  script.prepare_final = 1627;
  script.signal.sense = FixedSense(0x02, 0x04, 0x07);
  script.signal.sense.resize(14);  // a short sense: the rest of the sense room stays zero
  disk_.WriteScript(script);

  const std::vector<uint8_t> signal_data = {1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0};
  const struct {
    uint8_t sub_code;
    uint8_t direction;
    std::vector<uint8_t> data_out;
    uint8_t scsi_status;
    std::vector<uint8_t> sense;
    std::optional<uint32_t> prepare_status;
  } cases[] = {
      {vss_protocol::kVssIsSnapshotsSupported, initiator::kNoData, {}, 0x02, script.probe.sense, std::nullopt},
      {vss_protocol::kVssPrepareSnapshot, initiator::kNoData, {}, 0x00, {}, 997},
      {vss_protocol::kVssPrepareSnapshot, initiator::kNoData, {}, 0x00, {}, 997},
      {vss_protocol::kVssPrepareSnapshot, initiator::kNoData, {}, 0x00, {}, 1627},
      {vss_protocol::kVssCommitSnapshot, initiator::kDataOut, signal_data, 0x02, script.signal.sense, std::nullopt},
  };
  std::size_t step = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(step++);
    const std::vector<uint8_t> cdb = VendorCdb(c.sub_code);
    std::vector<uint8_t> data = c.prepare_status ? std::vector<uint8_t>(4, kUntouched) : c.data_out;
    Request request;
    request.header.CdbLength = 16;
    request.header.DataIn = c.direction;
    request.header.DataTransferLength = uint32_t(data.size());
    request.header.DataBuffer = data.empty() ? nullptr : data.data();
    request.header.TimeOutValue = 5;
    std::memcpy(request.header.Cdb, cdb.data(), cdb.size());
    std::memset(request.header.SenseInfo, kUntouched, sizeof request.header.SenseInfo);

    os::Device device;
    ASSERT_EQ(device.Open("\\\\.\\PhysicalDrive1", os::kAccessReadWrite, os::kShareReadWrite), os::kErrorSuccess);
    ASSERT_EQ(device.Control(os::kIoctlScsiPassThroughDirect, &request, sizeof request, &request, sizeof request),
              os::kErrorSuccess);

    EXPECT_EQ(request.header.ScsiStatus, c.scsi_status);
    std::vector<uint8_t> expected_sense = c.sense;
    expected_sense.resize(initiator::kPassThroughSenseLength, 0);
    EXPECT_EQ(std::vector<uint8_t>(request.header.SenseInfo, request.header.SenseInfo + 18), expected_sense);
    for (uint8_t byte : request.more_sense_room) EXPECT_EQ(byte, kUntouched);
    // What the caller chose stays as it was: the disk chooses the LUN, not the request.
    EXPECT_EQ(request.header.Lun, 0);
    EXPECT_EQ(request.header.DataIn, c.direction);
    EXPECT_EQ(request.header.Length, 56);
    if (c.prepare_status) {
      std::vector<uint8_t> expected_status(4);
      vss_protocol::PutVssCdbWord(expected_status.data(), 0, *c.prepare_status);
      EXPECT_EQ(data, expected_status);
      EXPECT_EQ(request.header.DataTransferLength, 4u);
    }
    const std::vector<test_support::RecordedCommand> record = disk_.Record();
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.back().cdb, cdb);
    EXPECT_EQ(record.back().data, c.data_out);
  }
  EXPECT_EQ(disk_.Record().size(), std::size(cases));
}

// A probe to PhysicalDrive1: the device-control result, the SCSI status in `*status`.
os::ErrorCode Probe(uint8_t* status) {
  Request request;
  request.header.CdbLength = 16;
  request.header.DataIn = initiator::kNoData;
  request.header.TimeOutValue = 5;
  const std::vector<uint8_t> cdb = VendorCdb(vss_protocol::kVssIsSnapshotsSupported);
  std::memcpy(request.header.Cdb, cdb.data(), cdb.size());
  os::Device device;
  const os::ErrorCode opened = device.Open("\\\\.\\PhysicalDrive1", os::kAccessReadWrite, os::kShareReadWrite);
  if (opened) return opened;
  const os::ErrorCode sent =
      device.Control(os::kIoctlScsiPassThroughDirect, &request, sizeof request, &request, sizeof request);
  *status = request.header.ScsiStatus;
  return sent;
}

TEST_F(PassThroughTest, RequestsFromManyThreadsAtOnceAndAcrossANodeRestartEachGetTheirAnswer) {
  constexpr int kThreads = 8;
  std::vector<os::ErrorCode> results(kThreads, os::kErrorIoPending);
  std::vector<uint8_t> statuses(kThreads, 0xFF);
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { results[i] = Probe(&statuses[i]); });
    for (std::thread& thread : threads) thread.join();
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(results[i], os::kErrorSuccess) << i;
    EXPECT_EQ(statuses[i], 0) << i;
  }
  EXPECT_EQ(disk_.Record().size(), size_t(kThreads));

  uint8_t status = 0xFF;
  disk_.Kill();
  EXPECT_EQ(Probe(&status), 10061);  // the node is gone: its port refuses
  std::string error;
  ASSERT_TRUE(disk_.StartAgain(&error)) << error;
  EXPECT_EQ(Probe(&status), os::kErrorSuccess);
  EXPECT_EQ(status, 0);
}

TEST_F(PassThroughTest, ADiskThatCannotBeReachedGivesTheInitiatorsError) {
  const struct {
    const char* disk;
    os::ErrorCode error;
  } cases[] = {
      {"\\\\.\\PhysicalDrive2", os::kErrorLogonFailure},  // the target wants CHAP
      {"\\\\.\\PhysicalDrive3", 10061},                   // nothing listens on the portal
  };
  for (const auto& c : cases) {
    Request request;
    request.header.CdbLength = 16;
    request.header.DataIn = initiator::kNoData;
    request.header.TimeOutValue = 5;
    const std::vector<uint8_t> cdb = VendorCdb(vss_protocol::kVssIsSnapshotsSupported);
    std::memcpy(request.header.Cdb, cdb.data(), cdb.size());
    os::Device device;
    ASSERT_EQ(device.Open(c.disk, os::kAccessReadWrite, os::kShareReadWrite), os::kErrorSuccess) << c.disk;
    EXPECT_EQ(device.Control(os::kIoctlScsiPassThroughDirect, &request, sizeof request, &request, sizeof request),
              c.error)
        << c.disk;
    EXPECT_EQ(os::ThreadError(), c.error) << c.disk;
  }
  EXPECT_TRUE(disk_.Record().empty());
}

}  // namespace
}  // namespace vss_test
