// A cluster's fencing of one initiator on the image device's LUN inside the storage daemon, over
// real iSCSI sessions, as a fencing agent does it: both nodes register, one reserves Write
// Exclusive - Registrants Only, and the other fences it with PREEMPT AND ABORT while the fenced
// one has many writes queued; no fenced write lands after the GOOD. Registrations made with
// APTPL outlive a restart of the node; REGISTER AND MOVE hands the reservation on.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/storage_nodes.h"

namespace fencing_daemon_test {

using storage_service::testing::EndedGood;
using storage_service::testing::IscsiContext;
using storage_service::testing::RunToEnd;
using storage_service::testing::ScsiTask;

constexpr uint64_t kKeyA = 0xA0A0A0A0A0A0A0A1, kKeyB = 0xB0B0B0B0B0B0B0B2, kKeyC = 0xC3;
constexpr uint8_t kRegister = 0, kReserve = 1, kPreemptAndAbort = 5, kRegisterAndMove = 7;
constexpr uint8_t kWriteExclusiveRegistrantsOnly = 5;
constexpr uint8_t kAptpl = 0x01;
constexpr uint32_t kQueuedWrites = 96;  // each of 8 blocks, one after another
constexpr uint32_t kWriteBlocks = 8;

void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[at + i] = uint8_t(value);
}

uint64_t Get(const uint8_t* at, int width) {
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = value << 8 | at[i];
  return value;
}

class FencingDaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(nodes_.StartAll(&error)) << error;
    LogIn();
  }
  // Each initiator logs in through the same port (its ISID) every time, as a cluster node's
  // initiator does after a restart of the target.
  void LogIn() {
    const test_support::StorageNode& node = nodes_.node(1);
    uint32_t qualifier = 0;
    for (auto [context, name] : {std::pair{&a_, kInitiatorA}, std::pair{&b_, kInitiatorB}}) {
      *context = storage_service::testing::NewSessionContext(name, node.demo_target);
      iscsi_set_isid_oui(context->get(), 0x00A0B0, ++qualifier);
      const std::string portal = node.address + ":" + std::to_string(node.iscsi_port);
      ASSERT_EQ(iscsi_full_connect_sync(context->get(), portal.c_str(), 0), 0) << name;
    }
  }
  // PERSISTENT RESERVE OUT of `action` with its 24-byte list, or REGISTER AND MOVE's with the
  // TransportID of `move_to`: the SCSI status, -1 without an answer.
  static int ReserveOut(iscsi_context* context, uint8_t action, uint8_t type, uint64_t key, uint64_t sark,
                        uint8_t flags = 0, const std::string& move_to = "") {
    std::vector<uint8_t> list(24, 0);
    Put(list, 0, key, 8);
    Put(list, 8, sark, 8);
    if (action == kRegisterAndMove) {
      list[17] = flags;
      const size_t padded = (move_to.size() + 1 + 3) / 4 * 4;
      std::vector<uint8_t> id(4 + padded, 0);
      id[0] = 0x45;  // iSCSI, initiator port
      Put(id, 2, padded, 2);
      std::copy(move_to.begin(), move_to.end(), id.begin() + 4);
      Put(list, 20, id.size(), 4);
      list.insert(list.end(), id.begin(), id.end());
    } else {
      list[20] = flags;
    }
    uint8_t cdb[10] = {0x5F, action, type, 0, 0, 0, 0, 0, 0, 0};
    cdb[7] = uint8_t(list.size() >> 8);
    cdb[8] = uint8_t(list.size());
    iscsi_data data{list.size(), list.data()};
    const ScsiTask task = RunToEnd(context, ScsiTask(scsi_create_task(10, cdb, SCSI_XFER_WRITE, int(list.size()))), &data);
    return task ? task->status : -1;
  }
  // The initiator port of `initiator` among the registrants, as READ FULL STATUS names it.
  static std::string PortOf(iscsi_context* context, const std::string& initiator) {
    uint8_t cdb[10] = {0x5E, 3, 0, 0, 0, 0, 0, 4, 0, 0};
    const ScsiTask task = RunToEnd(context, ScsiTask(scsi_create_task(10, cdb, SCSI_XFER_READ, 1024)));
    if (!EndedGood(task)) return {};
    const uint8_t* data = task->datain.data;
    const size_t size = std::min<size_t>(size_t(task->datain.size), 8 + Get(data + 4, 4));
    for (size_t at = 8; at + 24 <= size;) {
      const size_t length = size_t(Get(data + at + 20, 4));
      if (at + 24 + length > size || length < 5) break;
      const std::string port(reinterpret_cast<const char*>(data + at + 28), strnlen(reinterpret_cast<const char*>(data + at + 28), length - 4));
      if (port.starts_with(initiator + ",i,")) return port;
      at += 24 + length;
    }
    return {};
  }
  // READ KEYS: the generation and the keys; READ RESERVATION: the holder's key and type.
  static std::vector<uint64_t> Keys(iscsi_context* context, uint32_t* generation = nullptr) {
    uint8_t cdb[10] = {0x5E, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    const ScsiTask task = RunToEnd(context, ScsiTask(scsi_create_task(10, cdb, SCSI_XFER_READ, 256)));
    std::vector<uint64_t> keys;
    if (!EndedGood(task) || task->datain.size < 8) return keys;
    if (generation != nullptr) *generation = uint32_t(Get(task->datain.data, 4));
    const size_t listed = std::min<size_t>(Get(task->datain.data + 4, 4), size_t(task->datain.size) - 8);
    for (size_t at = 0; at + 8 <= listed; at += 8) keys.push_back(Get(task->datain.data + 8 + at, 8));
    return keys;
  }
  static std::pair<uint64_t, int> Reservation(iscsi_context* context) {
    uint8_t cdb[10] = {0x5E, 1, 0, 0, 0, 0, 0, 0, 64, 0};
    const ScsiTask task = RunToEnd(context, ScsiTask(scsi_create_task(10, cdb, SCSI_XFER_READ, 64)));
    if (!EndedGood(task) || task->datain.size < 24 || Get(task->datain.data + 4, 4) == 0) return {0, -1};
    return {Get(task->datain.data + 8, 8), task->datain.data[21] & 0x0F};
  }
  static int Write(iscsi_context* context, uint32_t lba, uint8_t value) {
    std::vector<uint8_t> data(kWriteBlocks * 512, value);
    const ScsiTask task = RunToEnd(context, [&](iscsi_command_cb done, void* end) {
      return iscsi_write10_task(context, 0, lba, data.data(), uint32_t(data.size()), 512, 0, 0, 0, 0, 0, done, end);
    });
    return task ? task->status : -1;
  }
  // The status of a command sent again while it ends in a unit attention.
  template <typename Send>
  static int PastAttentions(Send send) {
    int status = send();
    for (int again = 0; status == SCSI_STATUS_CHECK_CONDITION && again < 4; ++again) status = send();
    return status;
  }

  static constexpr char kInitiatorA[] = "iqn.2026-12.local.cluster:node-a";
  static constexpr char kInitiatorB[] = "iqn.2026-12.local.cluster:node-b";
  test_support::StorageNodes nodes_{1};
  IscsiContext a_, b_;
};

// The ends of the fenced node's queued writes, as its session hears them.
struct QueuedWrites {
  uint32_t ended = 0;
  uint32_t good = 0;
  static void Ended(iscsi_context*, int status, void*, void* self) {
    auto* writes = static_cast<QueuedWrites*>(self);
    ++writes->ended;
    if (status == SCSI_STATUS_GOOD) ++writes->good;
  }
};

TEST_F(FencingDaemonTest, PreemptAndAbortLetsNoFencedWriteLandAfterItsGood) {
  ASSERT_EQ(ReserveOut(a_.get(), kRegister, 0, 0, kKeyA), SCSI_STATUS_GOOD);
  ASSERT_EQ(ReserveOut(b_.get(), kRegister, 0, 0, kKeyB), SCSI_STATUS_GOOD);
  ASSERT_EQ(ReserveOut(b_.get(), kReserve, kWriteExclusiveRegistrantsOnly, kKeyB, 0), SCSI_STATUS_GOOD);
  ASSERT_EQ(Write(a_.get(), 0, 0x11), SCSI_STATUS_GOOD) << "a registrant writes under Registrants Only";

  // B queues its writes and does not wait for them; A fences B off meanwhile.
  QueuedWrites writes;
  std::vector<std::vector<uint8_t>> data(kQueuedWrites, std::vector<uint8_t>(kWriteBlocks * 512, 0xBB));
  std::vector<scsi_task*> tasks;
  for (uint32_t n = 0; n < kQueuedWrites; ++n) {
    scsi_task* task = iscsi_write10_task(b_.get(), 0, n * kWriteBlocks, data[n].data(), uint32_t(data[n].size()), 512,
                                         0, 0, 0, 0, 0, &QueuedWrites::Ended, &writes);
    ASSERT_NE(task, nullptr);
    tasks.push_back(task);
  }
  // Some of them leave B's socket before the fence.
  for (int turn = 0; turn < 4 && writes.ended == 0; ++turn) {
    pollfd descriptor{iscsi_get_fd(b_.get()), short(iscsi_which_events(b_.get())), 0};
    if (poll(&descriptor, 1, 0) > 0) iscsi_service(b_.get(), descriptor.revents);
  }
  ASSERT_EQ(ReserveOut(a_.get(), kPreemptAndAbort, kWriteExclusiveRegistrantsOnly, kKeyA, kKeyB), SCSI_STATUS_GOOD);
  // From the GOOD on, the blocks are A's: what A writes now must be what is read at the end.
  for (uint32_t n = 0; n < kQueuedWrites; ++n) ASSERT_EQ(Write(a_.get(), n * kWriteBlocks, 0xAA), SCSI_STATUS_GOOD);
  while (writes.ended < kQueuedWrites && iscsi_get_fd(b_.get()) >= 0) {
    pollfd descriptor{iscsi_get_fd(b_.get()), short(iscsi_which_events(b_.get())), 0};
    if (poll(&descriptor, 1, 1000) > 0 && iscsi_service(b_.get(), descriptor.revents) < 0) break;
  }
  ASSERT_EQ(writes.ended, kQueuedWrites);
  for (scsi_task* task : tasks) scsi_free_scsi_task(task);
  RecordProperty("fenced_writes_good_before_the_fence", int(writes.good));
  std::vector<uint8_t> read;
  uint8_t cdb[10] = {0x28, 0, 0, 0, 0, 0, 0, uint8_t((kQueuedWrites * kWriteBlocks) >> 8),
                     uint8_t(kQueuedWrites * kWriteBlocks), 0};
  const ScsiTask task = RunToEnd(a_.get(), ScsiTask(scsi_create_task(10, cdb, SCSI_XFER_READ, int(kQueuedWrites * kWriteBlocks * 512))));
  ASSERT_TRUE(EndedGood(task));
  const uint8_t* bytes = task->datain.data;
  const size_t size = size_t(task->datain.size);
  ASSERT_EQ(size, size_t{kQueuedWrites} * kWriteBlocks * 512);
  EXPECT_EQ(std::count(bytes, bytes + size, 0xAA), std::ptrdiff_t(size)) << "a fenced write landed after the GOOD";
  // B, fenced, is told so and then kept out; A holds the reservation.
  EXPECT_EQ(PastAttentions([&] { return Write(b_.get(), 0, 0xBB); }), SCSI_STATUS_RESERVATION_CONFLICT);
  EXPECT_EQ(Keys(a_.get()), std::vector<uint64_t>{kKeyA});
  EXPECT_EQ(Reservation(a_.get()), std::make_pair(kKeyA, int{kWriteExclusiveRegistrantsOnly}));
}

// APTPL keeps the registrations and the reservation through a restart of the node; REGISTER
// AND MOVE then hands the reservation to the other initiator, which writes while the first is
// kept out.
TEST_F(FencingDaemonTest, RegistrationsWithAptplOutliveARestartAndRegisterAndMoveHandsTheReservationOn) {
  ASSERT_EQ(ReserveOut(a_.get(), kRegister, 0, 0, kKeyA, kAptpl), SCSI_STATUS_GOOD);
  ASSERT_EQ(ReserveOut(b_.get(), kRegister, 0, 0, kKeyB, kAptpl), SCSI_STATUS_GOOD);
  ASSERT_EQ(ReserveOut(a_.get(), kReserve, kWriteExclusiveRegistrantsOnly, kKeyA, 0), SCSI_STATUS_GOOD);
  uint32_t generation = 0;
  const std::vector<uint64_t> keys = Keys(a_.get(), &generation);
  ASSERT_EQ(keys, (std::vector<uint64_t>{kKeyA, kKeyB}));
  a_.reset();
  b_.reset();
  ASSERT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
  std::string error;
  ASSERT_TRUE(nodes_.Start(1, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(LogIn());
  uint32_t after = 0;
  EXPECT_EQ(Keys(a_.get(), &after), keys);
  EXPECT_EQ(after, generation);
  EXPECT_EQ(Reservation(b_.get()), std::make_pair(kKeyA, int{kWriteExclusiveRegistrantsOnly}));
  EXPECT_EQ(Write(a_.get(), 0, 0x11), SCSI_STATUS_GOOD);

  // A moves the reservation to B's port, as READ FULL STATUS names it, under a new key, and
  // leaves (UNREG): B writes, A is kept out.
  const std::string b_port = PortOf(a_.get(), kInitiatorB);
  ASSERT_FALSE(b_port.empty());
  ASSERT_EQ(ReserveOut(a_.get(), kRegisterAndMove, 0, kKeyA, kKeyC, 0x02 | kAptpl, b_port), SCSI_STATUS_GOOD);
  EXPECT_EQ(Reservation(b_.get()), std::make_pair(kKeyC, int{kWriteExclusiveRegistrantsOnly}));
  EXPECT_EQ(Keys(b_.get()), std::vector<uint64_t>{kKeyC});
  EXPECT_EQ(Write(b_.get(), 0, 0x22), SCSI_STATUS_GOOD);
  EXPECT_EQ(PastAttentions([&] { return Write(a_.get(), 0, 0x33); }), SCSI_STATUS_RESERVATION_CONFLICT);
}

}  // namespace fencing_daemon_test
