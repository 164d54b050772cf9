// The reservations of an image device's logical unit by steps of named nexuses: each step a
// command of one nexus and how it ends (carried out by the device, or answered here with GOOD,
// RESERVATION CONFLICT or sense).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/image_device/scsi/block_cdb.h"
#include "platform/image_device/scsi/lun_reservations.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace image_device {
namespace {

constexpr uint64_t kKeyA = 0xA1A2A3A4A5A6A7A8, kKeyB = 0xB0, kKeyC = 0xC0;
constexpr uint8_t kWriteExclusive = 1, kExclusiveAccess = 3, kWriteExclusiveRegistrantsOnly = 5,
                  kExclusiveAccessAllRegistrants = 8;
constexpr uint8_t kRegister = 0, kReserve = 1, kRelease = 2, kClear = 3, kPreempt = 4, kPreemptAndAbort = 5;

struct Command {
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> data;
  // The record it arrived in, stamped by LunReservations::Arrived; none for a command that
  // arrives as it is run.
  std::shared_ptr<ssc::LUMIVANE_SCSI_COMMAND> arrived = nullptr;
};

Command Op(uint8_t code, uint8_t byte1 = 0) { return {{code, byte1, 0, 0, 0, 0, 0, 0, 0, 0}, {}}; }

Command PrOut(uint8_t action, uint64_t key, uint64_t sark, uint8_t type = 0, uint8_t flags = 0) {
  std::vector<uint8_t> list(24, 0);
  WriteBigEndian(list, 0, 8, key);
  WriteBigEndian(list, 8, 8, sark);
  list[20] = flags;
  return {{0x5F, action, type, 0, 0, 0, 0, 0, 24, 0}, list};
}

// An iSCSI TransportID of the port (format 01b) or the initiator (00b), padded to four bytes.
std::vector<uint8_t> TransportId(const std::string& name, uint8_t format = 1) {
  std::vector<uint8_t> id(4, 0);
  id[0] = uint8_t(format << 6 | 5);
  const size_t padded = (name.size() + 1 + 3) / 4 * 4;
  WriteBigEndian(id, 2, 2, padded);
  id.insert(id.end(), name.begin(), name.end());
  id.resize(4 + padded, 0);
  return id;
}

// REGISTER with SPEC_I_PT and the TransportIDs.
Command RegisterPorts(uint64_t sark, const std::vector<std::vector<uint8_t>>& ids, uint8_t flags = 0x08) {
  Command command = PrOut(kRegister, 0, sark, 0, flags);
  std::vector<uint8_t> all;
  for (const auto& id : ids) all.insert(all.end(), id.begin(), id.end());
  command.data.resize(28, 0);
  WriteBigEndian(command.data, 24, 4, all.size());
  command.data.insert(command.data.end(), all.begin(), all.end());
  WriteBigEndian(command.cdb, 5, 4, command.data.size());
  return command;
}

// REGISTER AND MOVE to the port `to` with the key `sark`; UNREG and APTPL in `flags`.
Command Move(uint64_t key, uint64_t sark, const std::string& to, uint8_t flags = 0) {
  const std::vector<uint8_t> id = TransportId(to);
  Command command{{0x5F, 7, 0, 0, 0, 0, 0, 0, 0, 0}, std::vector<uint8_t>(24, 0)};
  WriteBigEndian(command.data, 0, 8, key);
  WriteBigEndian(command.data, 8, 8, sark);
  command.data[17] = flags;
  WriteBigEndian(command.data, 20, 4, id.size());
  command.data.insert(command.data.end(), id.begin(), id.end());
  WriteBigEndian(command.cdb, 5, 4, command.data.size());
  return command;
}

Command PrIn(uint8_t action, uint16_t allocation = 256) {
  return {{0x5E, action, 0, 0, 0, 0, 0, uint8_t(allocation >> 8), uint8_t(allocation), 0},
          std::vector<uint8_t>(allocation, 0xEE)};
}

// How a command ended.
struct Outcome {
  bool answered;  // here, not by the device
  uint8_t status = ssc::kScsiGood;
  ssc::SenseCode sense{};
  bool operator==(const Outcome&) const = default;
};
const Outcome kCarriedOut{false};
const Outcome kGood{true};
const Outcome kConflict{true, ssc::kScsiReservationConflict};
Outcome Sense(ssc::SenseCode code) { return {true, ssc::kScsiCheckCondition, code}; }
Outcome Attention(uint8_t asc, uint8_t ascq) { return Sense({ssc::kSenseUnitAttention, asc, ascq}); }

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  if (!o.answered) return out << "carried out";
  return out << "status " << int(o.status) << " sense " << int(o.sense.key) << "/" << int(o.sense.asc)
             << "/" << int(o.sense.ascq);
}

class LunReservationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a", "a-other-target", "b", "c"}) {
      const std::string port = std::string("iqn.i:") + (name[0] == 'a' ? "a" : name) + ",i,0x1";
      nexus_[name] = {port, std::string(name) == "a-other-target" ? "iqn.t:two" : "iqn.t:one"};
      reservations_->SessionStarted(nexus_[name]);
    }
  }

  // Runs the command of the nexus; the answer's data is in `answer` afterwards.
  Outcome Run(const std::string& name, Command command) {
    ssc::LUMIVANE_SCSI_COMMAND own{};
    ssc::LUMIVANE_SCSI_COMMAND& record = command.arrived ? *command.arrived : own;
    uint8_t sense[32] = {};
    ssc::BufferDescriptor buffer{uint32_t(command.data.size()), 0, command.data.data()};
    record.m_Length = ssc::kScsiCommandLength;
    std::copy(command.cdb.begin(), command.cdb.end(), record.m_Cdb);
    record.CdbLength = uint8_t(command.cdb.size());
    record.m_DataTransferLength = uint32_t(command.data.size());
    record.m_DataBuffers.Count = command.data.empty() ? 0 : 1;
    record.m_DataBuffers.Buffers = &buffer;
    record.m_SenseInfoBuffer = sense;
    record.m_SenseInfoBufferLength = sizeof sense;
    if (!reservations_->Screen(record, nexus_.at(name))) return kCarriedOut;
    answer_.assign(command.data.begin(), command.data.begin() + record.m_DataTransferLength);
    return {true, record.m_ScsiStatus,
            record.m_ScsiStatus == ssc::kScsiCheckCondition ? ssc::ReadSenseCode(record) : ssc::SenseCode{}};
  }

  struct Step {
    const char* nexus;
    Command command;
    Outcome expected;
  };
  void RunSteps(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(Run(steps[i].nexus, steps[i].command), steps[i].expected)
          << "step " << i << " by " << steps[i].nexus << ", operation code 0x" << std::hex
          << int(steps[i].command.cdb[0]);
    }
  }

  std::vector<uint64_t> Keys(uint32_t* generation = nullptr) {
    EXPECT_EQ(Run("c", PrIn(0)), kGood);
    if (generation != nullptr) *generation = uint32_t(ReadBigEndian(answer_, 0, 4));
    std::vector<uint64_t> keys;
    for (size_t at = 8; at + 8 <= answer_.size(); at += 8) keys.push_back(ReadBigEndian(answer_, at, 8));
    return keys;
  }

  // The command stamped as arriving now.
  Command Arriving(Command command) {
    command.arrived = std::make_shared<ssc::LUMIVANE_SCSI_COMMAND>();
    EXPECT_TRUE(reservations_->Arrived(*command.arrived)) << "a unit with registrations stamps";
    return command;
  }

  std::unique_ptr<LunReservations> reservations_ = std::make_unique<LunReservations>();
  std::map<std::string, Nexus> nexus_;
  std::vector<uint8_t> answer_;
};

TEST_F(LunReservationsTest, AStandardReservationKeepsOtherNexusesOutUntilItsHolderGoes) {
  RunSteps({
      {"a", Op(0x16), kGood},
      {"b", Op(0x28), kConflict},
      {"a-other-target", Op(0x2A), kConflict},  // the same port through another target
      {"b", Op(0x12), kCarriedOut},
      {"b", Op(0x00), kCarriedOut},
      {"b", Op(0x17), kGood},  // releases nothing
      {"b", Op(0x16), kConflict},
      {"b", PrIn(0), kConflict},
      {"a", Op(0x2A), kCarriedOut},
      {"a", Op(0x16, 0x01), Sense(ssc::kSenseInvalidFieldInCdb)},
  });
  reservations_->SessionEnded(nexus_["a"]);
  RunSteps({{"b", Op(0x28), kCarriedOut}, {"b", Op(0x16), kGood}});
  // A reset ends it too, and every nexus with a session is told; one without a session (a
  // forwarded command) passes untouched.
  reservations_->Reset();
  RunSteps({{"b", Op(0x28), Attention(0x29, 0x03)},
            {"c", Op(0x28), Attention(0x29, 0x03)},
            {"c", Op(0x28), kCarriedOut},
            {"a", Op(0x28), kCarriedOut}});
  reservations_->SessionStarted(nexus_["a"]);
  EXPECT_EQ(Run("a", Op(0x2A)), kCarriedOut);
}

TEST_F(LunReservationsTest, RegistrationsAndTheHolderOfEachType) {
  uint32_t generation = 0;
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA), kGood},
      {"b", PrOut(kRegister, 0, kKeyB), kGood},
      {"a-other-target", PrOut(kRegister, 0, kKeyA), kGood},
      {"b", PrOut(kRegister, kKeyC, kKeyB), kConflict},
      {"c", PrOut(kReserve, 0, 0, kWriteExclusive), kConflict},
      // SPEC_I_PT goes with REGISTER alone.
      {"a", PrOut(kReserve, kKeyA, 0, kWriteExclusive, 0x08), Sense(ssc::kSenseInvalidFieldInParameterList)},
      {"a", Op(0x16), kConflict},  // registrations keep RESERVE(6) out
      {"a", PrOut(kReserve, kKeyA, 0, 9), Sense(ssc::kSenseInvalidFieldInCdb)},
      {"a", PrOut(kReserve, kKeyA, 0, kWriteExclusive), kGood},
  });
  EXPECT_EQ(Keys(&generation), (std::vector<uint64_t>{kKeyA, kKeyB, kKeyA}));
  EXPECT_EQ(generation, 3u);
  RunSteps({
      {"c", Op(0x28), kCarriedOut},
      {"c", Op(0x2A), kConflict},
      {"a-other-target", Op(0x2A), kConflict},  // the holder's key, not the holder's nexus
      {"a", Op(0x2A), kCarriedOut},
      {"b", PrOut(kReserve, kKeyB, 0, kWriteExclusive), kConflict},
      {"a", PrOut(kRelease, kKeyA, 0, kExclusiveAccess), Sense({ssc::kSenseIllegalRequest, 0x26, 0x04})},
      // The holder's registration goes: so does a Write Exclusive reservation, told to no one.
      {"a", PrOut(kRegister, kKeyA, 0), kGood},
      {"c", Op(0x2A), kCarriedOut},
      {"b", Op(0x00), kCarriedOut},
  });
  RunSteps({
      {"b", PrOut(kReserve, kKeyB, 0, kWriteExclusiveRegistrantsOnly), kGood},
      {"a-other-target", Op(0x2A), kCarriedOut},  // registered
      {"c", Op(0x2A), kConflict},
      {"c", Op(0x28), kCarriedOut},
      // Its holder releases: the other registrant is told, the issuer and the unregistered not.
      {"b", PrOut(kRelease, kKeyB, 0, kWriteExclusiveRegistrantsOnly), kGood},
      {"a-other-target", Op(0x00), Attention(0x2A, 0x04)},
      {"b", Op(0x00), kCarriedOut},
      {"c", Op(0x00), kCarriedOut},
  });
  // Every registrant holds an All Registrants reservation until the last registration goes.
  RunSteps({
      {"b", PrOut(kReserve, kKeyB, 0, kExclusiveAccessAllRegistrants), kGood},
      {"a-other-target", Op(0x28), kCarriedOut},
      {"c", Op(0x28), kConflict},
      {"b", PrOut(kRegister, kKeyB, 0), kGood},
      {"c", Op(0x28), kConflict},
      {"a-other-target", PrOut(kRegister, kKeyA, 0), kGood},
      {"c", Op(0x28), kCarriedOut},
  });
}

TEST_F(LunReservationsTest, PreemptAndClearTellTheNexusesTheyConcern) {
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA), kGood},
      {"b", PrOut(kRegister, 0, kKeyB), kGood},
      {"c", PrOut(kRegister, 0, kKeyC), kGood},
      {"a", PrOut(kPreempt, kKeyA, 0x99), kConflict},  // no nexus holds the key
      {"a", PrOut(kReserve, kKeyA, 0, kExclusiveAccess), kGood},
      {"b", PrOut(kPreempt, kKeyB, 0, kExclusiveAccess), Sense(ssc::kSenseInvalidFieldInParameterList)},
      {"a", PrOut(kPreempt, kKeyA, kKeyC), kGood},  // C's registration alone
      {"c", Op(0x00), Attention(0x2A, 0x05)},
      {"b", Op(0x00), kCarriedOut},
      // B takes the reservation from A with another type: A loses its registration.
      {"b", PrOut(kPreempt, kKeyB, kKeyA, kWriteExclusive), kGood},
      {"a", Op(0x00), Attention(0x2A, 0x05)},
      {"a", Op(0x2A), kConflict},
      {"b", Op(0x2A), kCarriedOut},
  });
  EXPECT_EQ(Keys(), std::vector<uint64_t>{kKeyB});
  ASSERT_EQ(Run("c", PrIn(1)), kGood);
  EXPECT_EQ(ReadBigEndian(answer_, 8, 8), kKeyB);
  EXPECT_EQ(answer_[21], kWriteExclusive);
  ASSERT_EQ(Run("c", PrIn(3)), kGood);
  ASSERT_EQ(answer_.size(), 8u + 24 + 4 + 16) << "one descriptor of \"iqn.i:b,i,0x1\"";
  EXPECT_EQ(answer_[8 + 12], 0x01) << "R_HOLDER";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&answer_[8 + 28])), "iqn.i:b,i,0x1");
  ASSERT_EQ(Run("c", PrIn(2)), kGood);
  // CRH, SIP_C, ATP_C and PTPL_C; TMV, PTPL_A off.
  EXPECT_EQ(answer_, (std::vector<uint8_t>{0, 8, 0x1D, 0x80, 0xEA, 0x01, 0, 0}));

  uint32_t generation = 0;
  Keys(&generation);
  RunSteps({{"a", PrOut(kRegister, 0, kKeyA), kGood},
            {"a", PrOut(kClear, kKeyA, 0), kGood},
            {"b", Op(0x00), Attention(0x2A, 0x03)},
            {"a", Op(0x00), kCarriedOut},
            {"c", Op(0x2A), kCarriedOut}});
  uint32_t cleared = 0;
  EXPECT_TRUE(Keys(&cleared).empty());
  EXPECT_EQ(cleared, generation + 2);
}

// Names as long as real initiators' (no short-string storage to hide a read of freed memory):
// registrations made and taken back over and over leave the keys as they should be.
TEST_F(LunReservationsTest, RegistrationsOfLongNamesComeAndGoCleanly) {
  for (const char* name : {"long-1", "long-2"}) {
    nexus_[name] = {std::string("iqn.2026-12.local.cluster:a-rather-long-initiator-name-") + name + ",i,0x23d000000001",
                    "iqn.2026-12.local.lumivane:a-target-whose-name-is-long-too"};
    reservations_->SessionStarted(nexus_[name]);
  }
  for (int round = 0; round < 50; ++round) {
    RunSteps({
        {"long-1", PrOut(kRegister, 0, kKeyA), kGood},
        {"long-2", PrOut(kRegister, 0, kKeyB), kGood},
        {"long-1", PrOut(kRegister, kKeyA, kKeyA), kGood},  // the same key again
        {"long-1", PrOut(kRegister, kKeyA, 0), kGood},
    });
    ASSERT_EQ(Keys(), std::vector<uint64_t>{kKeyB}) << "round " << round;
    ASSERT_EQ(Run("long-2", PrOut(kRegister, kKeyB, 0)), kGood);
    ASSERT_TRUE(Keys().empty()) << "round " << round;
  }
}

// ALL_TG_PT registers the port on every target; SPEC_I_PT the ports its TransportIDs name (a
// port, or every port of an initiator), none of which may be registered already.
TEST_F(LunReservationsTest, ARegistrationCoversEveryTargetOrTheNamedPorts) {
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA, 0, 0x04), kGood},
      {"a-other-target", PrOut(kReserve, kKeyA, 0, kWriteExclusive), kGood},  // registered through "a"
      {"a", Op(0x2A), kCarriedOut},  // the holder's port on either target
      {"b", Op(0x2A), kConflict},
  });
  EXPECT_EQ(Keys(), std::vector<uint64_t>{kKeyA});
  ASSERT_EQ(Run("c", PrIn(3)), kGood);
  EXPECT_EQ(answer_[8 + 12], 0x03) << "ALL_TG_PT and R_HOLDER";
  RunSteps({
      {"a", PrOut(kRelease, kKeyA, 0, kWriteExclusive), kGood},
      {"a", PrOut(kRegister, kKeyA, 0), kGood},
      {"a-other-target", PrOut(kReserve, kKeyA, 0, kWriteExclusive), kConflict},  // gone on both
      // b registers itself and c's port; a TransportID of "a"'s initiator covers both its targets.
      {"b", RegisterPorts(kKeyB, {TransportId("iqn.i:c,i,0x1")}), kGood},
      {"c", PrOut(kReserve, kKeyB, 0, kExclusiveAccess), kGood},
      {"c", PrOut(kRelease, kKeyB, 0, kExclusiveAccess), kGood},
      {"a", RegisterPorts(kKeyC, {TransportId("iqn.i:a", 0)}, 0x08 | 0x04), kGood},
      {"a-other-target", PrOut(kReserve, kKeyC, 0, kWriteExclusive), kGood},
      {"a-other-target", PrOut(kRelease, kKeyC, 0, kWriteExclusive), kGood},
  });
  EXPECT_EQ(Keys(), (std::vector<uint64_t>{kKeyB, kKeyB, kKeyC}));
  struct Refused {
    const char* what;
    Command command;
    Outcome expected;
  } const refused[] = {
      {"a port registered already", RegisterPorts(kKeyA, {TransportId("iqn.i:x,i,0x9"), TransportId("iqn.i:c,i,0x1")}),
       kConflict},
      {"another protocol", [] {
         std::vector<uint8_t> id = TransportId("iqn.i:x,i,0x9");
         id[0] = 0x41;
         return RegisterPorts(kKeyA, {id});
       }(), Sense(ssc::kSenseInvalidFieldInParameterList)},
      {"a name without its end", [] {
         std::vector<uint8_t> id = TransportId("iqn.i:x,i,0x9");
         std::fill(id.begin() + 4, id.end(), 'x');
         return RegisterPorts(kKeyA, {id});
       }(), Sense(ssc::kSenseInvalidFieldInParameterList)},
      {"a list longer than its length", [] {
         Command command = RegisterPorts(kKeyA, {TransportId("iqn.i:x,i,0x9")});
         WriteBigEndian(command.data, 24, 4, 4);
         return command;
       }(), Sense(ssc::kSenseInvalidFieldInParameterList)},
      {"TransportIDs without SPEC_I_PT", [] {
         Command command = RegisterPorts(kKeyA, {TransportId("iqn.i:x,i,0x9")});
         command.data[20] = 0;
         return command;
       }(), Sense(ssc::kSenseInvalidFieldInParameterList)},
  };
  for (const Refused& r : refused) {
    // By a fresh port, unregistered: nothing of it stays.
    nexus_["x"] = {"iqn.i:y,i,0x1", "iqn.t:one"};
    reservations_->SessionStarted(nexus_["x"]);
    EXPECT_EQ(Run("x", r.command), r.expected) << r.what;
  }
  EXPECT_EQ(Keys(), (std::vector<uint64_t>{kKeyB, kKeyB, kKeyC})) << "no refused list registered anything";
}

// REGISTER AND MOVE hands the holder's reservation to the named port on the same target, with
// the key given; UNREG ends the issuer's registration. Only a holder moves it.
TEST_F(LunReservationsTest, RegisterAndMoveHandsTheReservationToAnotherPort) {
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA), kGood},
      {"c", PrOut(kRegister, 0, kKeyC), kGood},
      {"a", PrOut(kReserve, kKeyA, 0, kWriteExclusiveRegistrantsOnly), kGood},
      {"c", Move(kKeyC, kKeyB, "iqn.i:b,i,0x1"), kConflict},  // not the holder
      {"b", Move(0, kKeyB, "iqn.i:b,i,0x1"), kConflict},     // not registered
      {"a", Move(kKeyA, 0, "iqn.i:b,i,0x1"), Sense(ssc::kSenseInvalidFieldInParameterList)},
      {"a", Move(kKeyA, kKeyB, "iqn.i:a,i,0x1"), Sense(ssc::kSenseInvalidFieldInParameterList)},
      {"a", Move(kKeyA, kKeyB, "iqn.i:b,i,0x1", 0x02), kGood},
      {"b", Op(0x2A), kCarriedOut},
      {"a", Op(0x2A), kConflict},  // its registration went with UNREG
      {"c", Op(0x2A), kCarriedOut},  // still registered
  });
  EXPECT_EQ(Keys(), (std::vector<uint64_t>{kKeyC, kKeyB}));
  ASSERT_EQ(Run("c", PrIn(1)), kGood);
  EXPECT_EQ(ReadBigEndian(answer_, 8, 8), kKeyB);
  EXPECT_EQ(answer_[21], kWriteExclusiveRegistrantsOnly);
}

// Registrations asked with APTPL, and the reservation, are read back by the next open of the
// store; a registration without APTPL turns it off and takes the store away.
TEST_F(LunReservationsTest, RegistrationsWithAptplOutliveTheDevice) {
  const std::string store = ::testing::TempDir() + "/lun-reservations-" + std::to_string(::getpid());
  std::remove(store.c_str());
  ASSERT_EQ(reservations_->KeepIn(store), os::kErrorSuccess);
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA, 0, 0x04 | 0x01), kGood},
      {"b", PrOut(kRegister, 0, kKeyB, 0, 0x01), kGood},
      {"a", PrOut(kReserve, kKeyA, 0, kWriteExclusiveRegistrantsOnly), kGood},
  });
  uint32_t generation = 0;
  const std::vector<uint64_t> keys = Keys(&generation);
  // The device closed and opened again: its sessions log in anew.
  reservations_ = std::make_unique<LunReservations>();
  ASSERT_EQ(reservations_->KeepIn(store), os::kErrorSuccess);
  for (const auto& [name, nexus] : nexus_) reservations_->SessionStarted(nexus);
  uint32_t read_generation = 0;
  EXPECT_EQ(Keys(&read_generation), keys);
  EXPECT_EQ(read_generation, generation);
  RunSteps({
      {"a-other-target", Op(0x2A), kCarriedOut},  // the holder's port on every target
      {"c", Op(0x2A), kConflict},
      {"b", Op(0x2A), kCarriedOut},
  });
  ASSERT_EQ(Run("c", PrIn(2)), kGood);
  EXPECT_EQ(answer_[3] & 0x01, 0x01) << "PTPL_A";
  EXPECT_EQ(Run("b", PrOut(kRegister, kKeyB, kKeyB)), kGood);
  EXPECT_NE(access(store.c_str(), F_OK), 0) << "APTPL off: the store goes";
  // A store that is no such store is refused, not read as none.
  { std::ofstream(store) << "something else\n"; }
  LunReservations damaged;
  EXPECT_EQ(damaged.KeepIn(store), os::kErrorFileCorrupt);
  std::remove(store.c_str());
}

// PREEMPT AND ABORT aborts the tasks of the nexus it preempts that came before it, and answers
// only once those that already run have ended; tasks sent after it are screened as usual.
TEST_F(LunReservationsTest, PreemptAndAbortAbortsTheTasksThatCameBeforeIt) {
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA), kGood},
      {"b", PrOut(kRegister, 0, kKeyB), kGood},
      {"b", PrOut(kReserve, kKeyB, 0, kWriteExclusiveRegistrantsOnly), kGood},
  });
  const Command queued_write = Arriving(Op(0x2A)), queued_read = Arriving(Op(0x28));
  const Command stale_read = Arriving(Op(0x28));  // run only once b's session has ended
  // One of b's commands runs while a preempts.
  ssc::LUMIVANE_SCSI_COMMAND running{};
  running.m_Length = ssc::kScsiCommandLength;
  running.m_Cdb[0] = 0x2A;
  ASSERT_TRUE(reservations_->Arrived(running));
  bool watched = false;
  ASSERT_FALSE(reservations_->Screen(running, nexus_["b"], &watched));
  ASSERT_TRUE(watched);
  std::atomic<bool> ended{false};
  std::atomic<bool> answered_after_end{false};
  std::thread preempting([&] {
    const Outcome outcome = Run("a", Arriving(PrOut(kPreemptAndAbort, kKeyA, kKeyB, kExclusiveAccess)));
    answered_after_end = ended.load() && outcome == kGood;
  });
  ended = true;
  reservations_->Ran(nexus_["b"]);
  preempting.join();
  EXPECT_TRUE(answered_after_end) << "the GOOD came before b's running write had ended";
  const Outcome aborted{true, ssc::kScsiTaskAborted};
  RunSteps({
      {"b", queued_write, aborted},
      {"b", queued_read, aborted},
      // Sent after: b learns it was preempted, then meets the reservation.
      {"b", Arriving(Op(0x28)), Attention(0x2A, 0x05)},
      {"b", Arriving(Op(0x28)), kConflict},
      {"a", Arriving(Op(0x2A)), kCarriedOut},
  });
  // Its next session starts clean: a command stamped before the preemption is no longer aborted.
  reservations_->SessionEnded(nexus_["b"]);
  reservations_->SessionStarted(nexus_["b"]);
  EXPECT_EQ(Run("b", stale_read), kConflict);
  // A unit without reservation state stamps nothing, and so takes no lock on the way in.
  EXPECT_EQ(Run("a", PrOut(kClear, kKeyA, 0)), kGood);
  reservations_->SessionEnded(nexus_["b"]);
  reservations_->SessionStarted(nexus_["b"]);
  ssc::LUMIVANE_SCSI_COMMAND quiet{};
  EXPECT_FALSE(reservations_->Arrived(quiet));
}

}  // namespace
}  // namespace image_device
