// Persistent reservations of a two-node mirrored LUN through either node and across the loss
// of one: the keys, the holder and the type read back the same through both nodes for every
// type (the All Registrants types held by both registrants), and through the survivor after
// node 1 is killed, where a registrant fences the gone holder off by PREEMPT;
// node 1, started again, takes the survivor's state; and a change through the node that loses
// its stopped partner.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/freeze.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kKeyA = 0xA0A0A0A0A0A0A0A0, kKeyB = 0xB0B0B0B0B0B0B0B0, kKeyC = 0xC0C0C0C0C0C0C0C0;
constexpr int kWriteExclusiveRegistrantsOnly = 5;
constexpr char kClientA[] = "iqn.2026-12.local.lumivane:fence-a";
constexpr char kClientB[] = "iqn.2026-12.local.lumivane:fence-b";
constexpr char kClientC[] = "iqn.2026-12.local.lumivane:fence-c";

// What the reservations read back through one session.
struct Readback {
  std::vector<uint64_t> keys;          // READ KEYS, sorted
  bool reserved = false;               // READ RESERVATION
  uint64_t reservation_key = 0;
  int type = 0;
  std::vector<std::string> holders;    // READ FULL STATUS: the initiator ports with R_HOLDER
  bool operator==(const Readback&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Readback& r) {
  out << "keys";
  for (const uint64_t key : r.keys) out << " " << std::hex << key << std::dec;
  out << "; " << (r.reserved ? "reserved" : "not reserved") << " key " << std::hex << r.reservation_key << std::dec
      << " type " << r.type << "; holders";
  for (const std::string& holder : r.holders) out << " " << holder;
  return out;
}

// A command of `session` that ended in a unit attention is sent again: the attention was for
// the session, not the answer.
template <typename Send>
scsi_task* PastUnitAttentions(Send send) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    scsi_task* task = send();
    if (task == nullptr || task->status != SCSI_STATUS_CHECK_CONDITION ||
        task->sense.key != SCSI_SENSE_UNIT_ATTENTION) {
      return task;
    }
    scsi_free_scsi_task(task);
  }
  return nullptr;
}

int ReserveOut(iscsi_context* session, int action, uint64_t key, uint64_t service_key, int type = 0) {
  scsi_persistent_reserve_out_basic list{};
  list.reservation_key = key;
  list.service_action_reservation_key = service_key;
  scsi_task* task = PastUnitAttentions(
      [&] { return iscsi_persistent_reserve_out_sync(session, 0, action, 0, type, &list); });
  const int status = task != nullptr ? task->status : -1;
  if (task != nullptr) scsi_free_scsi_task(task);
  return status;
}

// The parameter data of PERSISTENT RESERVE IN `action`; empty when it failed.
std::vector<uint8_t> ReserveIn(iscsi_context* session, int action) {
  scsi_task* task =
      PastUnitAttentions([&] { return iscsi_persistent_reserve_in_sync(session, 0, action, 4096); });
  std::vector<uint8_t> data;
  if (task != nullptr && task->status == SCSI_STATUS_GOOD) {
    data.assign(task->datain.data, task->datain.data + task->datain.size);
  }
  if (task != nullptr) scsi_free_scsi_task(task);
  return data;
}

uint64_t Big(const std::vector<uint8_t>& data, size_t at, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes && at + i < data.size(); ++i) value = value << 8 | data[at + i];
  return value;
}

Readback ReadBack(iscsi_context* session) {
  Readback r;
  const std::vector<uint8_t> keys = ReserveIn(session, SCSI_PERSISTENT_RESERVE_READ_KEYS);
  for (size_t at = 8; at + 8 <= std::min<size_t>(keys.size(), 8 + Big(keys, 4, 4)); at += 8) {
    r.keys.push_back(Big(keys, at, 8));
  }
  std::sort(r.keys.begin(), r.keys.end());
  const std::vector<uint8_t> reservation = ReserveIn(session, SCSI_PERSISTENT_RESERVE_READ_RESERVATION);
  r.reserved = Big(reservation, 4, 4) >= 16 && reservation.size() >= 24;
  if (r.reserved) {
    r.reservation_key = Big(reservation, 8, 8);
    r.type = reservation[21] & 0x0F;
  }
  const std::vector<uint8_t> status = ReserveIn(session, 3);  // READ FULL STATUS
  for (size_t at = 8; at + 24 <= status.size();) {
    const size_t length = size_t(Big(status, at + 20, 4));
    if ((status[at + 12] & 0x01) != 0 && at + 28 < status.size()) {
      r.holders.emplace_back(reinterpret_cast<const char*>(&status[at + 28]));
    }
    at += 24 + length;
  }
  return r;
}

int Write(iscsi_context* session) {
  std::vector<uint8_t> block(512, 0x5A);
  scsi_task* task = PastUnitAttentions(
      [&] { return iscsi_write10_sync(session, 0, 64, block.data(), 512, 512, 0, 0, 0, 0, 0); });
  const int status = task != nullptr ? task->status : -1;
  if (task != nullptr) scsi_free_scsi_task(task);
  return status;
}

// The two nodes of `mirror` started and made one mirror of 16 MiB, in step.
void StartInStep(MirrorNodes& mirror) {
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(16, &error)) << error;
  ASSERT_TRUE(mirror.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error)) << error;
}

TEST(MirroredReservationsTest, KeysHoldersAndTypesReadBackTheSameThroughEitherNodeAndTheSurvivor) {
  MirrorNodes mirror(2, MirrorNodes::FaultTimes::kShort);
  ASSERT_NO_FATAL_FAILURE(StartInStep(mirror));
  std::string error;
  IscsiContext a = ServingSession(mirror, 1, kClientA);
  IscsiContext b = ServingSession(mirror, 2, kClientB);
  IscsiContext c = ServingSession(mirror, 2, kClientC);
  ASSERT_TRUE(a && b && c);

  // Rows: who, through which node, what, and how it ends.
  struct Row {
    const char* what;
    iscsi_context* session;
    int (*act)(iscsi_context*);
    int status;
  };
  EXPECT_EQ(ReserveOut(a.get(), SCSI_PERSISTENT_RESERVE_REGISTER, 0, kKeyA), SCSI_STATUS_GOOD) << "A registers";
  EXPECT_EQ(ReserveOut(b.get(), SCSI_PERSISTENT_RESERVE_REGISTER, 0, kKeyB), SCSI_STATUS_GOOD) << "B registers";

  // Each other type, reserved by A through node 1 and released again: both nodes read back the
  // same; an All Registrants type is held by every registrant, with key 0.
  for (const int type : {1, 3, 6, 7, 8}) {
    EXPECT_EQ(ReserveOut(a.get(), SCSI_PERSISTENT_RESERVE_RESERVE, kKeyA, 0, type), SCSI_STATUS_GOOD) << type;
    const Readback one = ReadBack(a.get()), two = ReadBack(b.get());
    std::cout << "type " << type << " through node 1: " << one << "\ntype " << type << " through node 2: " << two
              << "\n";
    EXPECT_EQ(one, two) << type;
    EXPECT_EQ(one.keys, (std::vector<uint64_t>{kKeyA, kKeyB})) << type;
    EXPECT_EQ(one.type, type);
    const bool all_registrants = type >= 7;
    EXPECT_EQ(one.reservation_key, all_registrants ? 0 : kKeyA) << type;
    EXPECT_EQ(one.holders.size(), all_registrants ? 2u : 1u) << type;
    EXPECT_EQ(ReserveOut(a.get(), SCSI_PERSISTENT_RESERVE_RELEASE, kKeyA, 0, type), SCSI_STATUS_GOOD) << type;
    EXPECT_FALSE(ReadBack(b.get()).reserved) << type;
  }

  const Row rows[] = {
      {"A reserves Write Exclusive, Registrants Only", a.get(),
       [](iscsi_context* s) {
         return ReserveOut(s, SCSI_PERSISTENT_RESERVE_RESERVE, kKeyA, 0, kWriteExclusiveRegistrantsOnly);
       },
       SCSI_STATUS_GOOD},
      {"B's reservation conflicts with A's", b.get(),
       [](iscsi_context* s) {
         return ReserveOut(s, SCSI_PERSISTENT_RESERVE_RESERVE, kKeyB, 0, kWriteExclusiveRegistrantsOnly);
       },
       SCSI_STATUS_RESERVATION_CONFLICT},
      {"B, registered, writes through node 2", b.get(), Write, SCSI_STATUS_GOOD},
      {"C, not registered, does not", c.get(), Write, SCSI_STATUS_RESERVATION_CONFLICT},
  };
  for (const Row& row : rows) EXPECT_EQ(row.act(row.session), row.status) << row.what;

  const Readback through_1 = ReadBack(a.get()), through_2 = ReadBack(b.get());
  std::cout << "through node 1: " << through_1 << "\nthrough node 2: " << through_2 << "\n";
  EXPECT_EQ(through_1, through_2);
  EXPECT_EQ(through_1.keys, (std::vector<uint64_t>{kKeyA, kKeyB}));
  EXPECT_TRUE(through_1.reserved);
  EXPECT_EQ(through_1.reservation_key, kKeyA);
  EXPECT_EQ(through_1.type, kWriteExclusiveRegistrantsOnly);
  ASSERT_EQ(through_1.holders.size(), 1u);
  EXPECT_EQ(through_1.holders[0].rfind(std::string(kClientA) + ",i,0x", 0), 0u) << through_1.holders[0];

  // Node 1 goes with A's session: node 2 reads back what both read.
  a.reset();
  mirror.nodes().Kill(1);
  const Readback survivor = ReadBack(b.get());
  std::cout << "through node 2, node 1 killed: " << survivor << "\n";
  EXPECT_EQ(survivor, through_1);
  EXPECT_EQ(Write(b.get()), SCSI_STATUS_GOOD);
  EXPECT_EQ(Write(c.get()), SCSI_STATUS_RESERVATION_CONFLICT);

  // B fences the gone holder off: it takes the reservation and A's registration goes.
  EXPECT_EQ(ReserveOut(b.get(), SCSI_PERSISTENT_RESERVE_PREEMPT, kKeyB, kKeyA, kWriteExclusiveRegistrantsOnly),
            SCSI_STATUS_GOOD);
  const Readback fenced = ReadBack(b.get());
  std::cout << "through node 2 after B's PREEMPT: " << fenced << "\n";
  EXPECT_EQ(fenced.keys, std::vector<uint64_t>{kKeyB});
  EXPECT_EQ(fenced.reservation_key, kKeyB);
  EXPECT_EQ(fenced.type, kWriteExclusiveRegistrantsOnly);
  ASSERT_EQ(fenced.holders.size(), 1u);
  EXPECT_EQ(fenced.holders[0].rfind(std::string(kClientB) + ",i,0x", 0), 0u) << fenced.holders[0];

  // Node 1 started again takes node 2's state.
  ASSERT_TRUE(mirror.Restart(1, &error)) << error;
  ASSERT_TRUE(mirror.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror);
  IscsiContext a_again = ServingSession(mirror, 1, kClientA);
  ASSERT_TRUE(a_again);
  const Readback restarted = ReadBack(a_again.get());
  std::cout << "through node 1 started again: " << restarted << "\n";
  EXPECT_EQ(restarted, fenced);
  EXPECT_EQ(Write(a_again.get()), SCSI_STATUS_RESERVATION_CONFLICT) << "A is no registrant now";
}

// A registration through node 2 while node 1 is stopped (SIGSTOP, a hung host): node 2's
// forward of it runs out or finds no valid link, node 2, of the lower priority, loses the
// decision, and node 1 goes on when it continues: node 2 comes back in step by its
// synchronisation and takes node 1's state. Both nodes then read back the same, and a
// registration answered GOOD is in it. Node 2, out, counted the silent node 1 out as well,
// node 1 left the mirror on hearing it, and neither node came in step again.
TEST(MirroredReservationsTest, AChangeThroughANodeThatLosesItsStoppedPartnerLeavesTheMirrorToThePartner) {
  MirrorNodes mirror(2, MirrorNodes::FaultTimes::kShort);
  ASSERT_NO_FATAL_FAILURE(StartInStep(mirror));
  std::string error;
  IscsiContext b = ServingSession(mirror, 2, kClientB);
  ASSERT_TRUE(b);

  test_support::ChildProcess& stopped = mirror.nodes().node(1).process;
  ASSERT_TRUE(test_support::FreezeChild(stopped.pid()));
  const int registered = ReserveOut(b.get(), SCSI_PERSISTENT_RESERVE_REGISTER, 0, kKeyB);
  ASSERT_TRUE(test_support::ThawChild(stopped.pid()));
  b.reset();

  ASSERT_TRUE(mirror.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror);
  IscsiContext through_1 = ServingSession(mirror, 1, kClientA);
  IscsiContext through_2 = ServingSession(mirror, 2, kClientC);
  ASSERT_TRUE(through_1 && through_2) << NodeLogs(mirror);
  const Readback one = ReadBack(through_1.get()), two = ReadBack(through_2.get());
  std::cout << "registration answered " << registered << "; through node 1: " << one << "; through node 2: " << two
            << "\n";
  EXPECT_EQ(one, two);
  // One not answered GOOD may hold or not: node 1 finds the forward in its socket on its return.
  if (registered == SCSI_STATUS_GOOD) {
    EXPECT_EQ(one.keys, std::vector<uint64_t>{kKeyB}) << NodeLogs(mirror);
  }
}

// Registrations through node 1 one after another while node 2 is killed (-9), started again and
// brought back by its synchronisation, taking node 1's state at its restore while the
// registrations go on: once node 2 serves, both nodes read back the same, the key of the last
// registration answered GOOD.
TEST(MirroredReservationsTest, ChangesWhileAPartnerIsKilledAndComesBackReadBackTheSameThroughBoth) {
  MirrorNodes mirror(2, MirrorNodes::FaultTimes::kShort);
  ASSERT_NO_FATAL_FAILURE(StartInStep(mirror));
  std::string error;
  IscsiContext a = ServingSession(mirror, 1, kClientA);
  ASSERT_TRUE(a);
  // The registrations on a thread of their own: a node started again belongs to the thread that
  // starts it (it ends with that thread).
  std::atomic<bool> back{false};
  uint64_t key = kKeyA, last_good = 0;
  std::thread registering([&] {
    while (!back) {
      ++key;
      if (ReserveOut(a.get(), SCSI_PERSISTENT_RESERVE_REGISTER_AND_IGNORE_EXISTING_KEY, 0, key) == SCSI_STATUS_GOOD) {
        last_good = key;
      }
    }
  });
  mirror.nodes().Kill(2);
  const bool in_step = mirror.Restart(2, &error) && mirror.WaitInStep(std::chrono::seconds(120), &error) &&
                       mirror.WaitServing(std::chrono::seconds(60), &error);
  back = true;
  registering.join();
  ASSERT_TRUE(in_step) << error << NodeLogs(mirror);
  IscsiContext through_2 = ServingSession(mirror, 2, kClientB);
  ASSERT_TRUE(through_2) << NodeLogs(mirror);
  const Readback one = ReadBack(a.get()), two = ReadBack(through_2.get());
  std::cout << (key - kKeyA) << " registrations, the last GOOD " << std::hex << last_good << std::dec
            << "; through node 1: " << one << "; through node 2: " << two << "\n";
  EXPECT_EQ(one, two) << NodeLogs(mirror);
  EXPECT_EQ(one.keys, std::vector<uint64_t>{last_good});
}

// The fencing of one initiator, as a cluster's agent does it, through node 1, node 2, across the
// two, and through the survivor once node 2 is gone: B registers and reserves Write Exclusive -
// Registrants Only, queues many writes and does not wait for them; A preempts and aborts B and,
// from its GOOD on, writes the same blocks. None of B's writes lands after the GOOD: every block
// reads back as A wrote it, through both nodes while both run.
TEST(MirroredReservationsTest, PreemptAndAbortLetsNoFencedWriteLandAfterItsGoodOnEitherNode) {
  MirrorNodes mirror(2, MirrorNodes::FaultTimes::kShort);
  ASSERT_NO_FATAL_FAILURE(StartInStep(mirror));
  constexpr uint32_t kQueued = 64, kBlocks = 8;
  struct Row {
    const char* name;
    size_t fenced_through, fencer_through;
    bool survivor_only;  // node 2 killed before the row
  } const rows[] = {
      {"both through node 1", 1, 1, false},
      {"fenced through node 2, fenced off through node 1", 2, 1, false},
      {"fenced through node 1, fenced off through node 2", 1, 2, false},
      {"through the survivor", 1, 1, true},
  };
  uint64_t key_a = kKeyA, key_b = kKeyB;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.survivor_only) {
      mirror.nodes().Kill(2);
      std::string error;
      ASSERT_TRUE(mirror.WaitServing({1}, std::chrono::seconds(60), &error)) << error << NodeLogs(mirror);
    }
    IscsiContext a = ServingSession(mirror, row.fencer_through, kClientA);
    IscsiContext b = ServingSession(mirror, row.fenced_through, kClientB);
    ASSERT_TRUE(a && b) << NodeLogs(mirror);
    ++key_a;
    ++key_b;
    ASSERT_EQ(ReserveOut(a.get(), SCSI_PERSISTENT_RESERVE_REGISTER_AND_IGNORE_EXISTING_KEY, 0, key_a), SCSI_STATUS_GOOD);
    ASSERT_EQ(ReserveOut(b.get(), SCSI_PERSISTENT_RESERVE_REGISTER_AND_IGNORE_EXISTING_KEY, 0, key_b), SCSI_STATUS_GOOD);
    ASSERT_EQ(ReserveOut(b.get(), SCSI_PERSISTENT_RESERVE_RESERVE, key_b, 0, kWriteExclusiveRegistrantsOnly),
              SCSI_STATUS_GOOD);
    struct Ends {
      uint32_t ended = 0, good = 0;
      static void Note(iscsi_context*, int status, void*, void* self) {
        auto* ends = static_cast<Ends*>(self);
        ++ends->ended;
        if (status == SCSI_STATUS_GOOD) ++ends->good;
      }
    } ends;
    std::vector<std::vector<uint8_t>> data(kQueued, std::vector<uint8_t>(kBlocks * 512, 0xBB));
    std::vector<scsi_task*> tasks;
    for (uint32_t n = 0; n < kQueued; ++n) {
      scsi_task* task = iscsi_write10_task(b.get(), 0, n * kBlocks, data[n].data(), uint32_t(data[n].size()), 512, 0, 0,
                                           0, 0, 0, &Ends::Note, &ends);
      ASSERT_NE(task, nullptr);
      tasks.push_back(task);
    }
    // Some leave B's socket before the fence.
    for (int turn = 0; turn < 4 && ends.ended == 0; ++turn) {
      pollfd descriptor{iscsi_get_fd(b.get()), short(iscsi_which_events(b.get())), 0};
      if (poll(&descriptor, 1, 0) > 0) iscsi_service(b.get(), descriptor.revents);
    }
    ASSERT_EQ(ReserveOut(a.get(), SCSI_PERSISTENT_RESERVE_PREEMPT_AND_ABORT, key_a, key_b, kWriteExclusiveRegistrantsOnly),
              SCSI_STATUS_GOOD);
    std::vector<uint8_t> ours(kBlocks * 512, 0xAA);
    for (uint32_t n = 0; n < kQueued; ++n) {
      scsi_task* task = PastUnitAttentions([&] {
        return iscsi_write10_sync(a.get(), 0, n * kBlocks, ours.data(), uint32_t(ours.size()), 512, 0, 0, 0, 0, 0);
      });
      ASSERT_TRUE(task != nullptr && task->status == SCSI_STATUS_GOOD) << "block " << n * kBlocks;
      scsi_free_scsi_task(task);
    }
    while (ends.ended < kQueued && iscsi_get_fd(b.get()) >= 0) {
      pollfd descriptor{iscsi_get_fd(b.get()), short(iscsi_which_events(b.get())), 0};
      if (poll(&descriptor, 1, 1000) > 0 && iscsi_service(b.get(), descriptor.revents) < 0) break;
    }
    ASSERT_EQ(ends.ended, kQueued);
    for (scsi_task* task : tasks) scsi_free_scsi_task(task);
    std::cout << row.name << ": " << ends.good << " of B's " << kQueued << " writes ended GOOD before the fence\n";
    const uint32_t bytes = kQueued * kBlocks * 512;
    const auto all_ours = [&](iscsi_context* session) {
      scsi_task* task = PastUnitAttentions([&] { return iscsi_read10_sync(session, 0, 0, bytes, 512, 0, 0, 0, 0, 0); });
      const bool ok = task != nullptr && task->status == SCSI_STATUS_GOOD && task->datain.size == int(bytes) &&
                      std::all_of(task->datain.data, task->datain.data + bytes, [](uint8_t v) { return v == 0xAA; });
      if (task != nullptr) scsi_free_scsi_task(task);
      return ok;
    };
    EXPECT_TRUE(all_ours(a.get())) << "a fenced write landed after the GOOD" << NodeLogs(mirror);
    if (!row.survivor_only) {
      IscsiContext other = ServingSession(mirror, row.fencer_through == 1 ? 2 : 1, kClientC);
      ASSERT_TRUE(other) << NodeLogs(mirror);
      EXPECT_TRUE(all_ours(other.get())) << "the other node holds other data" << NodeLogs(mirror);
    }
    EXPECT_EQ(Write(b.get()), SCSI_STATUS_RESERVATION_CONFLICT);
    // The next row starts from nothing.
    ASSERT_EQ(ReserveOut(a.get(), SCSI_PERSISTENT_RESERVE_CLEAR, key_a, 0), SCSI_STATUS_GOOD);
  }
}

// Registrations made with APTPL and the reservation outlive a restart of every node of the
// mirror: both read them back through either node; a REGISTER without APTPL turns it off.
TEST(MirroredReservationsTest, RegistrationsWithAptplOutliveARestartOfEveryNode) {
  MirrorNodes mirror(2, MirrorNodes::FaultTimes::kShort);
  ASSERT_NO_FATAL_FAILURE(StartInStep(mirror));
  const auto register_with_aptpl = [](iscsi_context* session, uint64_t key) {
    scsi_persistent_reserve_out_basic list{};
    list.service_action_reservation_key = key;
    list.aptpl = 1;
    scsi_task* task = PastUnitAttentions([&] {
      return iscsi_persistent_reserve_out_sync(session, 0, SCSI_PERSISTENT_RESERVE_REGISTER_AND_IGNORE_EXISTING_KEY, 0, 0,
                                               &list);
    });
    const int status = task != nullptr ? task->status : -1;
    if (task != nullptr) scsi_free_scsi_task(task);
    return status;
  };
  Readback before;
  {
    IscsiContext a = ServingSession(mirror, 1, kClientA);
    IscsiContext b = ServingSession(mirror, 2, kClientB);
    ASSERT_TRUE(a && b) << NodeLogs(mirror);
    ASSERT_EQ(register_with_aptpl(a.get(), kKeyA), SCSI_STATUS_GOOD);
    ASSERT_EQ(register_with_aptpl(b.get(), kKeyB), SCSI_STATUS_GOOD);
    ASSERT_EQ(ReserveOut(a.get(), SCSI_PERSISTENT_RESERVE_RESERVE, kKeyA, 0, kWriteExclusiveRegistrantsOnly),
              SCSI_STATUS_GOOD);
    before = ReadBack(a.get());
    ASSERT_EQ(before.keys, (std::vector<uint64_t>{kKeyA, kKeyB}));
    const std::vector<uint8_t> capabilities = ReserveIn(a.get(), 2);
    ASSERT_GE(capabilities.size(), 4u);
    EXPECT_EQ(capabilities[2] & 0x01, 0x01) << "PTPL_C";
    EXPECT_EQ(capabilities[3] & 0x01, 0x01) << "PTPL_A";
  }
  for (size_t n = 1; n <= 2; ++n) ASSERT_EQ(mirror.nodes().Stop(n), 0) << mirror.nodes().node(n).process.output();
  std::string error;
  for (size_t n = 1; n <= 2; ++n) ASSERT_TRUE(mirror.Restart(n, &error)) << error;
  ASSERT_TRUE(mirror.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror);
  ASSERT_TRUE(mirror.WaitServing(std::chrono::seconds(60), &error)) << error << NodeLogs(mirror);
  for (size_t n = 1; n <= 2; ++n) {
    IscsiContext session = ServingSession(mirror, n, kClientC);
    ASSERT_TRUE(session) << NodeLogs(mirror);
    const Readback after = ReadBack(session.get());
    EXPECT_EQ(after.keys, before.keys) << "node " << n << NodeLogs(mirror);
    EXPECT_TRUE(after.reserved) << "node " << n;
    EXPECT_EQ(after.reservation_key, kKeyA) << "node " << n;
    EXPECT_EQ(after.type, kWriteExclusiveRegistrantsOnly) << "node " << n;
  }
}

// ALL_TG_PT through node 1 registers the initiator port through node 2's target port too: the
// same port (its ISID) logged in through node 2 afterwards reserves with the key, and both nodes
// list the key once a target port.
TEST(MirroredReservationsTest, AllTargetPortsRegistersThePortThroughBothNodes) {
  MirrorNodes mirror(2, MirrorNodes::FaultTimes::kShort);
  ASSERT_NO_FATAL_FAILURE(StartInStep(mirror));
  const auto same_port_through = [&](size_t n) {
    IscsiContext session = storage_service::testing::NewSessionContext(kClientA, MirrorNodes::TargetOf(n));
    iscsi_set_isid_oui(session.get(), 0x00A0B0, 5);
    const std::string portal = mirror.nodes().node(n).address + ":" + std::to_string(mirror.nodes().node(n).iscsi_port);
    if (iscsi_full_connect_sync(session.get(), portal.c_str(), 0) != 0) session.reset();
    return session;
  };
  IscsiContext through_1 = same_port_through(1);
  ASSERT_TRUE(through_1) << NodeLogs(mirror);
  scsi_persistent_reserve_out_basic list{};
  list.service_action_reservation_key = kKeyA;
  list.all_tg_pt = 1;
  scsi_task* task = PastUnitAttentions(
      [&] { return iscsi_persistent_reserve_out_sync(through_1.get(), 0, SCSI_PERSISTENT_RESERVE_REGISTER, 0, 0, &list); });
  ASSERT_TRUE(task != nullptr && task->status == SCSI_STATUS_GOOD) << NodeLogs(mirror);
  scsi_free_scsi_task(task);
  EXPECT_EQ(ReadBack(through_1.get()).keys, (std::vector<uint64_t>{kKeyA, kKeyA})) << "one registration a target port";
  IscsiContext through_2 = same_port_through(2);
  ASSERT_TRUE(through_2) << NodeLogs(mirror);
  EXPECT_EQ(ReserveOut(through_2.get(), SCSI_PERSISTENT_RESERVE_RESERVE, kKeyA, 0, kWriteExclusiveRegistrantsOnly),
            SCSI_STATUS_GOOD)
      << "registered through node 2 as well" << NodeLogs(mirror);
  EXPECT_EQ(Write(through_2.get()), SCSI_STATUS_GOOD);
  IscsiContext other = ServingSession(mirror, 1, kClientB);
  ASSERT_TRUE(other) << NodeLogs(mirror);
  EXPECT_EQ(Write(other.get()), SCSI_STATUS_RESERVATION_CONFLICT);
  EXPECT_EQ(ReadBack(other.get()).keys, (std::vector<uint64_t>{kKeyA, kKeyA}));
}

// REGISTER AND MOVE through node 1 hands A's reservation to B's port through node 2's target
// port (its relative identifier, as node 2's Device Identification page gives it): B writes
// through node 2, A is kept out, and both nodes read B as the holder under the new key.
TEST(MirroredReservationsTest, RegisterAndMoveHandsTheReservationToAPortThroughTheOtherNode) {
  MirrorNodes mirror(2, MirrorNodes::FaultTimes::kShort);
  ASSERT_NO_FATAL_FAILURE(StartInStep(mirror));
  IscsiContext a = ServingSession(mirror, 1, kClientA);
  IscsiContext b = ServingSession(mirror, 2, kClientB);
  ASSERT_TRUE(a && b) << NodeLogs(mirror);
  ASSERT_EQ(ReserveOut(a.get(), SCSI_PERSISTENT_RESERVE_REGISTER, 0, kKeyA), SCSI_STATUS_GOOD);
  ASSERT_EQ(ReserveOut(b.get(), SCSI_PERSISTENT_RESERVE_REGISTER, 0, kKeyB), SCSI_STATUS_GOOD);
  ASSERT_EQ(ReserveOut(a.get(), SCSI_PERSISTENT_RESERVE_RESERVE, kKeyA, 0, kWriteExclusiveRegistrantsOnly),
            SCSI_STATUS_GOOD);
  // B's port as READ FULL STATUS names it, and node 2's relative target port.
  std::string b_port;
  const std::vector<uint8_t> status = ReserveIn(b.get(), 3);
  for (size_t at = 8; at + 24 <= status.size();) {
    const size_t length = size_t(Big(status, at + 20, 4));
    const std::string port(reinterpret_cast<const char*>(&status[at + 28]));
    if (port.rfind(std::string(kClientB) + ",i,", 0) == 0) b_port = port;
    at += 24 + length;
  }
  ASSERT_FALSE(b_port.empty());
  uint16_t node_2_port = 0;
  scsi_task* page = PastUnitAttentions([&] { return iscsi_inquiry_sync(b.get(), 0, 1, 0x83, 255); });
  ASSERT_TRUE(page != nullptr && page->status == SCSI_STATUS_GOOD);
  const std::vector<uint8_t> identification(page->datain.data, page->datain.data + page->datain.size);
  scsi_free_scsi_task(page);
  for (size_t at = 4; at + 8 <= identification.size(); at += 4 + identification[at + 3]) {
    if ((identification[at + 1] & 0x0F) == 4) node_2_port = uint16_t(Big(identification, at + 6, 2));
  }
  ASSERT_NE(node_2_port, 0);

  std::vector<uint8_t> list(24, 0);
  for (int i = 0; i < 8; ++i) {
    list[7 - i] = uint8_t(kKeyA >> (8 * i));
    list[15 - i] = uint8_t(kKeyC >> (8 * i));
  }
  list[17] = 0x02;  // UNREG
  list[18] = uint8_t(node_2_port >> 8);
  list[19] = uint8_t(node_2_port);
  const size_t padded = (b_port.size() + 1 + 3) / 4 * 4;
  std::vector<uint8_t> id(4 + padded, 0);
  id[0] = 0x45;
  id[3] = uint8_t(padded);
  std::copy(b_port.begin(), b_port.end(), id.begin() + 4);
  list[23] = uint8_t(id.size());
  list.insert(list.end(), id.begin(), id.end());
  uint8_t cdb[10] = {0x5F, 7, 0, 0, 0, 0, 0, 0, uint8_t(list.size()), 0};
  iscsi_data data{list.size(), list.data()};
  const storage_service::testing::ScsiTask moved = storage_service::testing::RunToEnd(
      a.get(), storage_service::testing::ScsiTask(scsi_create_task(10, cdb, SCSI_XFER_WRITE, int(list.size()))), &data);
  ASSERT_TRUE(moved && moved->status == SCSI_STATUS_GOOD) << NodeLogs(mirror);
  EXPECT_EQ(Write(b.get()), SCSI_STATUS_GOOD);
  EXPECT_EQ(Write(a.get()), SCSI_STATUS_RESERVATION_CONFLICT);
  for (iscsi_context* session : {a.get(), b.get()}) {
    const Readback r = ReadBack(session);
    EXPECT_EQ(r.keys, std::vector<uint64_t>{kKeyC}) << r;
    EXPECT_EQ(r.reservation_key, kKeyC) << r;
    EXPECT_EQ(r.holders, std::vector<std::string>{b_port}) << r;
  }
}

}  // namespace
}  // namespace duplane::e2e
