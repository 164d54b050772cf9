// A reservation object of this node's target "iqn.t:own" with named sessions: each name stands
// for an initiator port (initiator name with ISID) and the target and session id it came
// through. Commands run as the device runs them, through processRequest by target and id.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/reservations/tests/command_records.h"

namespace duplane::testing {

inline constexpr char kOwnTarget[] = "iqn.t:own";
inline constexpr char kPartnerTarget[] = "iqn.t:partner";
inline constexpr uint64_t kKeyA = 0xA1A2A3A4A5A6A7A8, kKeyB = 0xB0, kKeyC = 0xC0;
inline constexpr uint8_t kWriteExclusive = 1, kExclusiveAccess = 3,
                         kWriteExclusiveRegistrantsOnly = 5, kExclusiveAccessRegistrantsOnly = 6,
                         kWriteExclusiveAllRegistrants = 7, kExclusiveAccessAllRegistrants = 8;

class ReservationTest : public ::testing::Test {
 protected:
  struct Session {
    std::string initiator;
    std::string target;
    uint32_t id;
  };

  // Registers the session of port `port` (initiator "iqn.i:<port>,1") under `name` and lets it
  // see its POWER ON OCCURRED, so that its next command meets the reservations alone.
  void Connect(const std::string& name, uint32_t id, const std::string& port,
               const char* target = kOwnTarget) {
    sessions_[name] = {"iqn.i:" + port + ",1", target, id};
    ASSERT_TRUE(reservation_.registerSession(target, id, sessions_[name].initiator.c_str(), false));
    for (;;) {
      TestCommand probe = Op(0x00);
      if (!reservation_.processRequest(target, id, probe.get())) break;
    }
  }
  void Connect(const std::string& name, uint32_t id) { Connect(name, id, name); }

  Outcome Run(const std::string& name, TestCommand& command) {
    const Session& session = sessions_.at(name);
    return OutcomeOf(reservation_.processRequest(session.target.c_str(), session.id, command.get()),
                     command);
  }
  Outcome Run(const std::string& name, TestCommand&& command) { return Run(name, command); }

  // The keys READ KEYS lists, and the generation it reports.
  std::vector<uint64_t> Keys(const std::string& name, uint32_t* generation = nullptr) {
    TestCommand read = PrIn(kReadKeys, 256);
    EXPECT_EQ(Run(name, read), kGood);
    const std::vector<uint8_t> answer = read.answer();
    if (generation != nullptr) *generation = uint32_t(ReadBig(answer, 0, 4));
    std::vector<uint64_t> keys;
    for (size_t at = 8; at + 8 <= answer.size(); at += 8) keys.push_back(ReadBig(answer, at, 8));
    EXPECT_EQ(ReadBig(answer, 4, 4), keys.size() * 8);
    return keys;
  }
  uint32_t Generation() { return reservation_.state().m_pres.m_generation; }

  struct Step {
    const char* session;
    TestCommand command;
    Outcome expected;
  };
  // Runs the steps in order and expects each outcome.
  void RunSteps(std::vector<Step> steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(Run(steps[i].session, steps[i].command), steps[i].expected)
          << "step " << i << " by " << steps[i].session << ", operation code 0x" << std::hex
          << int(steps[i].command.record().m_Cdb[0]);
    }
  }

  ResLunReservationEx reservation_{kOwnTarget};
  std::map<std::string, Session> sessions_;
};

}  // namespace duplane::testing
