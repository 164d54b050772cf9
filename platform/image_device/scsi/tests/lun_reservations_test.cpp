// The reservations of an image device's logical unit by steps of named nexuses: each step a
// command of one nexus and how it ends (carried out by the device, or answered here with GOOD,
// RESERVATION CONFLICT or sense).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/image_device/scsi/block_cdb.h"
#include "platform/image_device/scsi/lun_reservations.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace image_device {
namespace {

constexpr uint64_t kKeyA = 0xA1A2A3A4A5A6A7A8, kKeyB = 0xB0, kKeyC = 0xC0;
constexpr uint8_t kWriteExclusive = 1, kExclusiveAccess = 3, kWriteExclusiveRegistrantsOnly = 5,
                  kExclusiveAccessAllRegistrants = 8;
constexpr uint8_t kRegister = 0, kReserve = 1, kRelease = 2, kClear = 3, kPreempt = 4;

struct Command {
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> data;
};

Command Op(uint8_t code, uint8_t byte1 = 0) { return {{code, byte1, 0, 0, 0, 0, 0, 0, 0, 0}, {}}; }

Command PrOut(uint8_t action, uint64_t key, uint64_t sark, uint8_t type = 0, uint8_t flags = 0) {
  std::vector<uint8_t> list(24, 0);
  WriteBigEndian(list, 0, 8, key);
  WriteBigEndian(list, 8, 8, sark);
  list[20] = flags;
  return {{0x5F, action, type, 0, 0, 0, 0, 0, 24, 0}, list};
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
      reservations_.SessionStarted(nexus_[name]);
    }
  }

  // Runs the command of the nexus; the answer's data is in `answer` afterwards.
  Outcome Run(const std::string& name, Command command) {
    ssc::LUMIVANE_SCSI_COMMAND record{};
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
    if (!reservations_.Screen(record, nexus_.at(name))) return kCarriedOut;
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

  LunReservations reservations_;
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
  reservations_.SessionEnded(nexus_["a"]);
  RunSteps({{"b", Op(0x28), kCarriedOut}, {"b", Op(0x16), kGood}});
  // A reset ends it too, and every nexus with a session is told; one without a session (a
  // forwarded command) passes untouched.
  reservations_.Reset();
  RunSteps({{"b", Op(0x28), Attention(0x29, 0x03)},
            {"c", Op(0x28), Attention(0x29, 0x03)},
            {"c", Op(0x28), kCarriedOut},
            {"a", Op(0x28), kCarriedOut}});
  reservations_.SessionStarted(nexus_["a"]);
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
      {"a", PrOut(kRegister, kKeyA, kKeyB, 0, 0x04), Sense(ssc::kSenseInvalidFieldInParameterList)},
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
  EXPECT_EQ(answer_, (std::vector<uint8_t>{0, 8, 0x10, 0x80, 0xEA, 0x01, 0, 0}));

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

}  // namespace
}  // namespace image_device
