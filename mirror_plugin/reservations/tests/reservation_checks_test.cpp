// The screening of client commands against standard and persistent reservations held by
// another session.
#include <gtest/gtest.h>

#include "mirror_plugin/reservations/tests/reservation_fixture.h"

namespace duplane::testing {
namespace {

class ReservationCheckTest : public ReservationTest {
 protected:
  void SetUp() override {
    Connect("a", 1);
    Connect("a-other-target", 5, "a", kPartnerTarget);
    Connect("b", 2);
    Connect("c", 3);
  }
  // A holds a persistent reservation of `type` with key A; B is registered with key B.
  void ReservePersistent(uint8_t type) {
    RunSteps({{"a", PrOut(kRegister, 0, kKeyA), kGood},
              {"b", PrOut(kRegister, 0, kKeyB), kGood},
              {"a", PrOut(kReserve, kKeyA, 0, type), kGood}});
  }
};

TEST_F(ReservationCheckTest, AStandardReservationOfAnotherPort) {
  ASSERT_EQ(Run("a", Op(0x16)), kGood);
  RunSteps({
      {"b", Op(0x28), kConflict},
      {"b", Op(0x12), kExecuted},
      {"b", Op(0x00), kExecuted},
      {"b", Op(0x25), kExecuted},
      {"b", Op(0xA0), kExecuted},
      {"b", Op(0x17), kGood},
      {"b", Op(0x16), kConflict},
      {"b", Op(0x56), kConflict},
      {"a", Op(0x2A), kExecuted},
      {"a-other-target", Op(0x2A), kExecuted},
      {"b", Op(0x1B, 0, 0x03), kExecuted},  // START with LOEJ
      {"b", Op(0x1B, 0, 0x00), kConflict},  // STOP
      {"b", Op(0x1B, 0, 0x11), kConflict},  // a power condition
      {"b", Op(0x1E, 0, 0x00), kExecuted},  // ALLOW
      {"b", Op(0x1E, 0, 0x01), kConflict},  // PREVENT
      {"b", Op(0xF1), kConflict},
  });
  EXPECT_TRUE(reservation_.state().m_isReserved);
  // The holder releases; B's read runs again.
  RunSteps({{"a", Op(0x57), kGood}, {"b", Op(0x28), kExecuted}});
}

TEST_F(ReservationCheckTest, WriteExclusive) {
  ReservePersistent(kWriteExclusive);
  RunSteps({
      {"c", Op(0x88), kExecuted},
      {"c", Op(0x8A), kConflict},
      {"b", Op(0x2A), kConflict},  // registered, another key: a non-holder all the same
      {"c", PrIn(kReadKeys, 64), kGood},
      {"c", Op(0x83, 0x10), kExecuted},  // POPULATE TOKEN reads
      {"c", Op(0x83, 0x11), kConflict},  // WRITE USING TOKEN does not
      {"c", Op(0x17), kGood},  // a RELEASE of one who holds nothing: nothing happens
      {"c", Op(0x16), kConflict},
      {"a-other-target", Op(0x2A), kConflict},  // not registered through that target
  });
  EXPECT_TRUE(reservation_.state().m_isReserved);
}

TEST_F(ReservationCheckTest, OnlyTheNexusThatReservedHoldsASingleHolderType) {
  // A's port registers through the other target with the holder's key: that nexus is a
  // registrant, not the holder.
  ReservePersistent(kExclusiveAccess);
  RunSteps({{"a-other-target", PrOut(kRegister, 0, kKeyA), kGood},
            {"a-other-target", Op(0x28), kConflict},
            {"a", Op(0x28), kExecuted}});
}

TEST_F(ReservationCheckTest, AllRegistrantsTypesLetEveryRegistrantIn) {
  const struct {
    uint8_t type;
    Outcome unregistered_read;
  } cases[] = {{kWriteExclusiveAllRegistrants, kExecuted}, {kExclusiveAccessAllRegistrants, kConflict}};
  for (const auto& item : cases) {
    ReservePersistent(item.type);
    RunSteps({{"b", Op(0x2A), kExecuted},
              {"b", Op(0x28), kExecuted},
              {"c", Op(0x2A), kConflict},
              {"c", Op(0x28), item.unregistered_read}});
    RunSteps({{"a", PrOut(kClear, kKeyA, 0), kGood}, {"b", Op(0x00), UnitAttention(0x2A, 0x03)}});
  }
}

TEST_F(ReservationCheckTest, WriteExclusiveRegistrantsOnly) {
  ReservePersistent(kWriteExclusiveRegistrantsOnly);
  RunSteps({{"b", Op(0x2A), kExecuted}, {"c", Op(0x2A), kConflict}, {"c", Op(0x28), kExecuted}});
}

TEST_F(ReservationCheckTest, ExclusiveAccessRegistrantsOnly) {
  ReservePersistent(kExclusiveAccessRegistrantsOnly);
  RunSteps({{"b", Op(0x28), kExecuted}, {"c", Op(0x28), kConflict}, {"c", Op(0x12), kExecuted}});
}

TEST_F(ReservationCheckTest, ExclusiveAccessLetsServiceActionsThroughButLbaStatus) {
  ReservePersistent(kExclusiveAccess);
  RunSteps({
      {"b", Op(0x28), kConflict},
      {"b", Op(0x9E, 0x10), kExecuted},  // READ CAPACITY(16)
      {"b", Op(0x9E, 0x12), kConflict},  // GET LBA STATUS
      {"b", Op(0xA3, 0x0C), kExecuted},
      {"b", Op(0xA3, 0x10), kConflict},  // MANAGEMENT PROTOCOL IN
      {"b", Op(0xAB), kExecuted},
      {"b", Op(0xC0), kConflict},
  });
}

TEST_F(ReservationCheckTest, StandardReserveAndReleaseForms) {
  RunSteps({
      {"c", PrOut(kRegister, 0, kKeyB), kGood},
      {"a", Op(0x56), kConflict},  // a registration exists: no reservation is made
      {"a", Op(0x57), kGood},      // and a RELEASE has nothing to release
  });
  EXPECT_FALSE(reservation_.state().m_isReserved);
  RunSteps({
      {"c", PrOut(kRegister, kKeyB, 0), kGood},
      {"a", Op(0x16, 0x01), IllegalRequest(0x24)},
      {"a", Op(0x56, 0x10), IllegalRequest(0x24)},
      {"a", Op(0x16, 0x10), kGood},  // the third-party bit means nothing to RESERVE(6)
      {"a", Op(0x16), kGood},        // the holder renews
      {"a", Op(0x17, 0x01), IllegalRequest(0x24)},
      {"a", Op(0x17), kGood},
  });
  EXPECT_FALSE(reservation_.state().m_isReserved);
}

TEST_F(ReservationCheckTest, PendingUnitAttentionStopsCommandsButTheShadowCopyCommand) {
  reservation_.findSession(kOwnTarget, 2)->setUnitAttention(0x2A, 0x09);
  RunSteps({
      {"b", Op(0xF1), kExecuted},
      {"b", Op(0x00), UnitAttention(0x2A, 0x09)},
      {"b", Op(0x00), kExecuted},
  });
}

}  // namespace
}  // namespace duplane::testing
