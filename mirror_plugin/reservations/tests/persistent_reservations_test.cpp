// PERSISTENT RESERVE IN and OUT against the reservation object: the registrations, the holder,
// the types and the unit attentions each change brings.
#include <gtest/gtest.h>

#include "mirror_plugin/reservations/tests/reservation_fixture.h"

namespace duplane::testing {
namespace {

using PersistentReservationTest = ReservationTest;

// A first registration gives 0 as its reservation key, since the port has none yet, and the new
// key as the service action key. One REGISTER on a new object makes both the count and the
// generation 1.
TEST_F(PersistentReservationTest, RegisterRaisesCountAndGenerationAndReadKeysListsTheKey) {
  Connect("a", 1);
  EXPECT_EQ(Run("a", PrOut(kRegister, 0, kKeyA)), kGood);
  EXPECT_EQ(reservation_.state().m_pres.m_numRegs, 1u);
  uint32_t generation = 0;
  EXPECT_EQ(Keys("a", &generation), std::vector<uint64_t>{kKeyA});
  EXPECT_EQ(generation, 1u);

  TestCommand read = PrIn(kReadKeys, 64);
  Run("a", read);
  // Generation 1, then the length 8 of one key, then kKeyA with its highest byte first: 16 bytes,
  // although 64 were allowed, because the command lowers the transfer length to what it wrote.
  const std::vector<uint8_t> expected = {0,    0,    0,    1,    0,    0,    0,    8,
                                         0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
  EXPECT_EQ(read.answer(), expected);
}

// The two sessions share the initiator port "a" and differ in the target, so they are separate
// registrations. m_regKeyCount counts the shared key once, m_numRegs counts both, and READ KEYS
// lists the key once per registration.
TEST_F(PersistentReservationTest, OnePortThroughTwoTargetsIsOneKeyCountedTwice) {
  Connect("a", 1, "a");
  Connect("a-partner", 9, "a", kPartnerTarget);
  EXPECT_EQ(Run("a", PrOut(kRegister, 0, kKeyA)), kGood);
  EXPECT_EQ(Run("a-partner", PrOut(kRegister, 0, kKeyA)), kGood);
  EXPECT_EQ(reservation_.state().m_regKeyCount, 1u);
  EXPECT_EQ(reservation_.state().m_pres.m_numRegs, 2u);
  EXPECT_EQ(Keys("a"), (std::vector<uint64_t>{kKeyA, kKeyA}));
}

TEST_F(PersistentReservationTest, EveryRegisterCountsOnceAndAKeyChangeKeepsTheHolder) {
  Connect("a", 1);
  RunSteps({{"a", PrOut(kRegister, 0, kKeyA), kGood},
            {"a", PrOut(kReserve, kKeyA, 0, kWriteExclusive), kGood}});
  const uint32_t before = Generation();
  EXPECT_EQ(Run("a", PrOut(kRegister, kKeyA, kKeyA)), kGood);
  EXPECT_EQ(Generation(), before + 1);

  // The reservation must move to the new key with the registration; otherwise the holder could no
  // longer release it with the only key it has.
  EXPECT_EQ(Run("a", PrOut(kRegister, kKeyA, kKeyB)), kGood);
  EXPECT_EQ(Generation(), before + 2);
  EXPECT_EQ(Keys("a"), std::vector<uint64_t>{kKeyB});
  const ResLunReservationState state = reservation_.state();
  EXPECT_TRUE(state.m_isReserved);
  EXPECT_EQ(state.m_pres.m_resKey, kKeyB);
  // Still the holder: its writes pass, its old key no longer does.
  EXPECT_EQ(Run("a", Op(0x2A)), kExecuted);
  EXPECT_EQ(Run("a", PrOut(kRelease, kKeyA, 0, kWriteExclusive)), kConflict);
  // RESERVE and RELEASE leave the generation as it is.
  EXPECT_EQ(Run("a", PrOut(kRelease, kKeyB, 0, kWriteExclusive)), kGood);
  EXPECT_EQ(Generation(), before + 2);
}

TEST_F(PersistentReservationTest, RefusedRegistrationsLeaveTheStateAsItWas) {
  Connect("a", 1);
  ASSERT_EQ(Run("a", PrOut(kRegister, 0, kKeyA)), kGood);
  const uint32_t generation = Generation();
  // Sense 0x26 marks a bad parameter list field and 0x1A a wrong list length; conflicts carry no
  // sense. The lengths 0 and 32 are only claimed in the CDB, as PrOut always builds 24 bytes.
  const struct {
    const char* what;
    TestCommand command;
    Outcome expected;
  } cases[] = {
      {"SPEC_I_PT by a registered session", PrOut(kRegister, kKeyA, kKeyB, 0, 0x08), IllegalRequest(0x26)},
      {"SPEC_I_PT with RESERVE", PrOut(kReserve, kKeyA, 0, kWriteExclusive, 0x08), IllegalRequest(0x26)},
      {"list length 0", PrOut(kRegister, kKeyA, kKeyB, 0, 0, 0), IllegalRequest(0x1A)},
      {"list length 32", PrOut(kRegister, kKeyA, kKeyB, 0, 0, 32), IllegalRequest(0x1A)},
      {"REGISTER AND MOVE by a registrant that holds nothing", PrOut(kRegisterAndMove, kKeyA, kKeyB), kConflict},
      {"wrong reservation key", PrOut(kRegister, kKeyC, kKeyB), kConflict},
  };
  // Copied per round, because get() fills in the record and so needs a command that is not const.
  for (auto item : cases) {
    EXPECT_EQ(Run("a", item.command), item.expected) << item.what;
    EXPECT_EQ(Generation(), generation) << item.what;
    EXPECT_EQ(Keys("a"), std::vector<uint64_t>{kKeyA}) << item.what;
  }
  // A parameter list that the buffer does not hold whole is refused as well.
  TestCommand short_list = PrOut(kRegister, kKeyA, kKeyB);
  // The CDB still claims 24 bytes, a valid length, but only 16 arrive.
  short_list.Transfer(16);
  EXPECT_EQ(Run("a", short_list), IllegalRequest(0x1A));
}

// REGISTER from an unregistered port needs reservation key 0, and RESERVE and CLEAR need a
// registration first. REGISTER AND IGNORE EXISTING KEY passes with the stray kKeyC because it does
// not look at that key.
TEST_F(PersistentReservationTest, UnregisteredSessionsMayOnlyRegisterWithKeyZero) {
  Connect("a", 1);
  RunSteps({{"a", PrOut(kRegister, kKeyB, kKeyA), kConflict},
            {"a", PrOut(kReserve, 0, 0, kWriteExclusive), kConflict},
            {"a", PrOut(kClear, 0, 0), kConflict},
            {"a", PrOut(kRegisterIgnore, kKeyC, kKeyA), kGood}});
  EXPECT_EQ(Keys("a"), std::vector<uint64_t>{kKeyA});
}

// Types 9 and 2 and scope 1 are CDB errors (0x24), found although the key is right. The holder may
// repeat its own RESERVE, but even it gets a conflict for another type; it must release first.
TEST_F(PersistentReservationTest, ReserveTypesAndConflicts) {
  Connect("a", 1);
  Connect("b", 2);
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA), kGood},
      {"b", PrOut(kRegister, 0, kKeyB), kGood},
      {"a", PrOut(kReserve, kKeyA, 0, 9), IllegalRequest(0x24)},
      {"a", PrOut(kReserve, kKeyA, 0, 2), IllegalRequest(0x24)},
      {"a", PrOut(kReserve, kKeyA, 0, kExclusiveAccess, 0, 24, 1), IllegalRequest(0x24)},
      {"a", PrOut(kReserve, kKeyA, 0, kExclusiveAccess), kGood},
      {"a", PrOut(kReserve, kKeyA, 0, kExclusiveAccess), kGood},
      {"a", PrOut(kReserve, kKeyA, 0, kWriteExclusive), kConflict},
      {"b", PrOut(kReserve, kKeyB, 0, kExclusiveAccess), kConflict},
      {"a", PrOut(kRelease, kKeyA, 0, kExclusiveAccess), kGood},
      // Every registrant holds an All Registrants reservation: one of the same type is GOOD.
      {"a", PrOut(kReserve, kKeyA, 0, kWriteExclusiveAllRegistrants), kGood},
      {"b", PrOut(kReserve, kKeyB, 0, kWriteExclusiveAllRegistrants), kGood},
      {"b", PrOut(kReserve, kKeyB, 0, kExclusiveAccessAllRegistrants), kConflict},
  });
  TestCommand read = PrIn(kReadReservation, 24);
  ASSERT_EQ(Run("b", read), kGood);
  EXPECT_EQ(ReadBig(read.answer(), 8, 8), 0u) << "an All Registrants reservation has no one key";
  EXPECT_EQ(read.answer()[21], kWriteExclusiveAllRegistrants);
}

// The holder naming the wrong type gets an error (0x26/0x04), while a registrant that holds
// nothing gets GOOD for a RELEASE that does nothing; m_isReserved is checked to tell that GOOD
// from a real release.
TEST_F(PersistentReservationTest, ReleaseTellsTheOtherRegistrantsOfTheTypesThatKeptThemOut) {
  Connect("a", 1);
  Connect("b", 2);
  Connect("c", 3);
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA), kGood},
      {"b", PrOut(kRegister, 0, kKeyB), kGood},
      {"a", PrOut(kReserve, kKeyA, 0, kWriteExclusive), kGood},
      {"a", PrOut(kRelease, kKeyA, 0, kExclusiveAccess), IllegalRequest(0x26, 0x04)},
      {"b", PrOut(kRelease, kKeyB, 0, kWriteExclusive), kGood},
  });
  EXPECT_TRUE(reservation_.state().m_isReserved);
  const uint32_t generation = Generation();
  // Write Exclusive kept no registrant out: no one is told of its end.
  RunSteps({
      {"a", PrOut(kRelease, kKeyA, 0, kWriteExclusive), kGood},
      {"b", Op(0x00), kExecuted},
      {"c", Op(0x00), kExecuted},
  });
  EXPECT_FALSE(reservation_.state().m_isReserved);
  EXPECT_EQ(Generation(), generation);
  // A Registrants Only one tells the other registrants, not the unregistered nor the issuer.
  RunSteps({
      {"a", PrOut(kReserve, kKeyA, 0, kExclusiveAccessRegistrantsOnly), kGood},
      {"a", PrOut(kRelease, kKeyA, 0, kExclusiveAccessRegistrantsOnly), kGood},
      {"b", Op(0x00), UnitAttention(0x2A, 0x04)},
      {"c", Op(0x00), kExecuted},
      {"a", Op(0x00), kExecuted},
  });
}

// The holder ends its registration with a REGISTER to key 0. B is registered with the same key:
// the reservation belongs to the nexus, so B's equal key must not keep it alive.
TEST_F(PersistentReservationTest, AReservationEndsWithItsHoldersRegistration) {
  const struct {
    uint8_t type;
    Outcome told;  // what the remaining registrant's next command meets
  } cases[] = {
      {kWriteExclusive, kExecuted},
      {kExclusiveAccess, kExecuted},
      {kWriteExclusiveRegistrantsOnly, UnitAttention(0x2A, 0x04)},
      {kExclusiveAccessRegistrantsOnly, UnitAttention(0x2A, 0x04)},
  };
  uint32_t id = 1;
  // The rounds share one reservation object, so each connects with new ids (1 to 3, then 4 to 6
  // and so on) and ends with B's registration removed, leaving no registrant for the next.
  for (const auto& item : cases) {
    Connect("a", id++);
    Connect("b", id++);
    Connect("c", id++);
    RunSteps({
        {"a", PrOut(kRegister, 0, kKeyA), kGood},
        {"b", PrOut(kRegister, 0, kKeyA), kGood},  // the holder's key, another nexus
        {"a", PrOut(kReserve, kKeyA, 0, item.type), kGood},
        {"a", PrOut(kRegister, kKeyA, 0), kGood},
    });
    EXPECT_FALSE(reservation_.state().m_isReserved) << int(item.type);
    // C never registered, so it is told nothing, and its write passing shows that the reservation
    // is gone.
    RunSteps({{"a", Op(0x00), kExecuted},
              {"b", Op(0x00), item.told},
              {"c", Op(0x00), kExecuted},
              {"c", Op(0x2A), kExecuted},
              {"b", PrOut(kRegister, kKeyA, 0), kGood}});
  }
}

// Every registrant holds this type, so A leaving only costs A its access: its next READ(10)
// conflicts like that of the never registered C, while B still reads.
TEST_F(PersistentReservationTest, AnAllRegistrantsReservationLastsUntilTheLastRegistrationGoes) {
  Connect("a", 1);
  Connect("b", 2);
  Connect("c", 3);
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA), kGood},
      {"b", PrOut(kRegister, 0, kKeyB), kGood},
      {"a", PrOut(kReserve, kKeyA, 0, kExclusiveAccessAllRegistrants), kGood},
      {"a", PrOut(kRegister, kKeyA, 0), kGood},
      {"b", Op(0x28), kExecuted},
      {"a", Op(0x28), kConflict},
      {"c", Op(0x28), kConflict},
  });
  EXPECT_TRUE(reservation_.state().m_isReserved);
  EXPECT_EQ(Run("b", PrOut(kRegister, kKeyB, 0)), kGood);
  EXPECT_FALSE(reservation_.state().m_isReserved);
  EXPECT_EQ(Run("c", Op(0x28)), kExecuted);
}

// Three stages on one state: refused preemptions, the preemption of a mere registrant, then that
// of the holder. Each stage relies on the registrations the one before left.
TEST_F(PersistentReservationTest, PreemptCases) {
  Connect("a", 1);
  Connect("b", 2);
  Connect("c", 3);
  // 0x99 is a key nobody registered. Key 0 is refused here because the reservation is not of an
  // All Registrants type; the next test shows where it is allowed.
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA), kGood},
      {"b", PrOut(kRegister, 0, kKeyB), kGood},
      {"c", PrOut(kRegister, 0, kKeyC), kGood},
      // A key no one holds preempts nothing, reserved or not.
      {"a", PrOut(kPreempt, kKeyA, 0x99, kWriteExclusive), kConflict},
      {"a", PrOut(kReserve, kKeyA, 0, kWriteExclusiveRegistrantsOnly), kGood},
      {"a", PrOut(kPreempt, kKeyA, 0x99, kWriteExclusive), kConflict},
      {"a", PrOut(kPreempt, kKeyA, 0, kWriteExclusive), IllegalRequest(0x26)},
      // A type no reservation has is refused before anything changes.
      {"b", PrOut(kPreempt, kKeyB, kKeyA, 9), IllegalRequest(0x24)},
      {"a", Op(0x28), kExecuted},
  });
  // A takes C's registration away: the reservation stays with A, C alone is told.
  uint32_t generation = Generation();
  RunSteps({
      {"a", PrOut(kPreempt, kKeyA, kKeyC, kWriteExclusive), kGood},
      {"c", Op(0x00), UnitAttention(0x2A, 0x05)},
      {"b", Op(0x00), kExecuted},
      {"a", Op(0x00), kExecuted},
  });
  EXPECT_EQ(Generation(), generation + 1);
  // The type in the CDB was Write Exclusive; it is ignored when the preempted key is not the
  // holder's, so the old type must still stand.
  EXPECT_EQ(reservation_.state().m_pres.m_type, kWriteExclusiveRegistrantsOnly);
  // B takes the reservation from A with another type: A's registration goes and A is told.
  generation = Generation();
  RunSteps({
      {"b", PrOut(kPreempt, kKeyB, kKeyA, kExclusiveAccessRegistrantsOnly), kGood},
      {"a", Op(0x00), UnitAttention(0x2A, 0x05)},
      {"a", Op(0x28), kConflict},
      {"b", Op(0x2A), kExecuted},
      {"b", Op(0x00), kExecuted},
  });
  EXPECT_EQ(Generation(), generation + 1);
  const ResLunReservationState state = reservation_.state();
  EXPECT_EQ(state.m_pres.m_resKey, kKeyB);
  EXPECT_EQ(state.m_pres.m_type, kExclusiveAccessRegistrantsOnly);
  EXPECT_EQ(Keys("b"), std::vector<uint64_t>{kKeyB});
}

// Type 0 is refused first and must leave all three registrations for the valid attempt. Key 0 then
// stands for all other registrants: A and C lose their registrations and are told, and B becomes
// the sole holder with the new type.
TEST_F(PersistentReservationTest, PreemptOfAnAllRegistrantsReservationWithKeyZeroTakesItAlone) {
  Connect("a", 1);
  Connect("b", 2);
  Connect("c", 3);
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA), kGood},
      {"b", PrOut(kRegister, 0, kKeyB), kGood},
      {"c", PrOut(kRegister, 0, kKeyC), kGood},
      {"a", PrOut(kReserve, kKeyA, 0, kWriteExclusiveAllRegistrants), kGood},
      {"b", PrOut(kPreemptAndAbort, kKeyB, 0, 0), IllegalRequest(0x24)},
      {"b", PrOut(kPreemptAndAbort, kKeyB, 0, kExclusiveAccess), kGood},
      {"a", Op(0x00), UnitAttention(0x2A, 0x05)},
      {"c", Op(0x00), UnitAttention(0x2A, 0x05)},
      {"b", Op(0x00), kExecuted},
  });
  EXPECT_EQ(Keys("b"), std::vector<uint64_t>{kKeyB});
  EXPECT_EQ(reservation_.state().m_pres.m_type, kExclusiveAccess);
  EXPECT_EQ(Run("c", Op(0x28)), kConflict);
}

// Clearing does not need the holder: B does it here with its own key. The reservation and both
// registrations go, A is told with 0x2A/0x03, and C, which never registered, is not.
TEST_F(PersistentReservationTest, ClearTellsEveryOtherRegistrantButNotTheIssuer) {
  Connect("a", 1);
  Connect("b", 2);
  Connect("c", 3);
  RunSteps({
      {"a", PrOut(kRegister, 0, kKeyA), kGood},
      {"b", PrOut(kRegister, 0, kKeyB), kGood},
      {"a", PrOut(kReserve, kKeyA, 0, kExclusiveAccess), kGood},
  });
  const uint32_t generation = Generation();
  RunSteps({
      {"b", PrOut(kClear, kKeyB, 0), kGood},
      {"a", Op(0x00), UnitAttention(0x2A, 0x03)},
      {"b", Op(0x00), kExecuted},
      {"c", Op(0x00), kExecuted},
  });
  EXPECT_TRUE(Keys("a").empty());
  EXPECT_FALSE(reservation_.state().m_isReserved);
  EXPECT_EQ(Generation(), generation + 1);
}

TEST_F(PersistentReservationTest, AnswersAreCutAtTheAllocationLength) {
  Connect("a", 1);
  Connect("b", 2);
  RunSteps({{"a", PrOut(kRegister, 0, kKeyA), kGood},
            {"b", PrOut(kRegister, 0, kKeyB), kGood},
            {"a", PrOut(kReserve, kKeyA, 0, kWriteExclusive, 0, 24, 0), kGood}});

  // 20 bytes hold the 8-byte header, kKeyA and the upper 4 bytes of kKeyB.
  TestCommand keys = PrIn(kReadKeys, 20);
  EXPECT_EQ(Run("a", keys), kGood);
  EXPECT_EQ(keys.record().m_DataTransferLength, 20u);
  // The length field states the full list, 2 keys of 8 bytes, not the part that fitted, so a
  // client can see how much to ask for.
  EXPECT_EQ(ReadBig(keys.answer(), 4, 4), 16u);
  EXPECT_EQ(ReadBig(keys.answer(), 8, 8), kKeyA);
  EXPECT_EQ(ReadBig(keys.answer(), 16, 4), kKeyB >> 32);

  TestCommand reservation = PrIn(kReadReservation, 16);
  EXPECT_EQ(Run("a", reservation), kGood);
  EXPECT_EQ(reservation.record().m_DataTransferLength, 16u);
  EXPECT_EQ(ReadBig(reservation.answer(), 4, 4), 16u);
  EXPECT_EQ(ReadBig(reservation.answer(), 8, 8), kKeyA);

  TestCommand whole = PrIn(kReadReservation, 24);
  EXPECT_EQ(Run("a", whole), kGood);
  ASSERT_EQ(whole.answer().size(), 24u);
  EXPECT_EQ(ReadBig(whole.answer(), 8, 8), kKeyA);
  EXPECT_EQ(whole.answer()[21], kWriteExclusive);

  // An allocation length of 0 is no error: nothing is returned. PrIn then makes an empty data
  // vector, so the record carries no data buffer at all.
  for (const uint8_t action : {kReadKeys, kReadReservation, kReportCapabilities, kReadFullStatus}) {
    TestCommand none = PrIn(action, 0);
    EXPECT_EQ(Run("a", none), kGood) << int(action);
    EXPECT_EQ(none.record().m_DataTransferLength, 0u) << int(action);
  }
  for (uint8_t action = 4; action < 0x20; ++action) {
    EXPECT_EQ(Run("a", PrIn(action, 64)), IllegalRequest(0x24)) << int(action);
  }
  // A transfer length beyond the buffer: the answer stays within the buffer.
  TestCommand beyond = PrIn(kReadKeys, 12);
  beyond.Transfer(4096);
  EXPECT_EQ(Run("a", beyond), kGood);
  EXPECT_EQ(beyond.record().m_DataTransferLength, 12u);
}

// ALL_TG_PT registers the port through every node's target port the device names: its session
// through the partner's target (which logs in later there) holds the key with it, and takes the
// reservation with it.
TEST_F(PersistentReservationTest, AllTargetPortsRegistersThePortThroughEveryNode) {
  // These identifiers name the device's target ports; ALL_TG_PT (flag 0x04) registers once for
  // each, hence two kKeyA entries from a single session.
  reservation_.SetRelativeTargetPort(kOwnTarget, 2);
  reservation_.SetRelativeTargetPort(kPartnerTarget, 3);
  Connect("a", 1);
  ASSERT_EQ(Run("a", PrOut(kRegister, 0, kKeyA, 0, 0x04)), kGood);
  EXPECT_EQ(Keys("a"), (std::vector<uint64_t>{kKeyA, kKeyA})) << "one registration a target port";
  // The same port through the partner's target: registered already, it reserves with the key.
  Connect("a-there", 9, "a", kPartnerTarget);
  EXPECT_EQ(Run("a-there", PrOut(kReserve, kKeyA, 0, kWriteExclusive)), kGood);
  // Without ALL_TG_PT a port registers through its own target alone.
  Connect("b", 2);
  ASSERT_EQ(Run("b", PrOut(kRegister, 0, kKeyB)), kGood);
  EXPECT_EQ(Keys("a"), (std::vector<uint64_t>{kKeyA, kKeyA, kKeyB}));
}

// SPEC_I_PT registers the ports its TransportIDs name with the issuer, through its target port;
// a port registered there already makes the whole REGISTER a conflict, and nothing changes.
TEST_F(PersistentReservationTest, SpecifiedInitiatorPortsRegisterWithTheIssuer) {
  reservation_.SetRelativeTargetPort(kOwnTarget, 2);
  // Builds a REGISTER whose list is 24 fixed bytes, a 4-byte length at 24 and then the
  // TransportIDs. The reservation key stays 0, as the issuer is not registered.
  const auto with_ports = [](uint64_t sark, const std::vector<std::string>& ports) {
    std::vector<uint8_t> list(28, 0);
    PutBig(list, 8, sark, 8);
    list[20] = 0x08;
    for (const std::string& port : ports) {
      // Name and NUL, rounded up to a multiple of 4: "iqn.i:b,i,0x1" has 13 characters, 14 with
      // the NUL, so 16 bytes, and 20 with the 4-byte header.
      const size_t padded = (port.size() + 1 + 3) / 4 * 4;
      std::vector<uint8_t> id(4 + padded, 0);
      id[0] = 0x45;
      PutBig(id, 2, padded, 2);
      std::copy(port.begin(), port.end(), id.begin() + 4);
      list.insert(list.end(), id.begin(), id.end());
    }
    // Counts the bytes after itself: 20 for one such port, while the CDB's list length then says
    // 48.
    PutBig(list, 24, list.size() - 28, 4);
    const size_t length = list.size();
    return TestCommand({0x5F, kRegister, 0, 0, 0, 0, 0, uint8_t(length >> 8), uint8_t(length), 0}, std::move(list));
  };
  Connect("a", 1);
  // Registered by hand because the port's name must have the form a TransportID spells,
  // "name,i,0x...", which Connect does not produce; the sessions_ entry lets Run find it as "c".
  ASSERT_TRUE(reservation_.registerSession(kOwnTarget, 3, "iqn.i:c,i,0x3", false));
  sessions_["c"] = {"iqn.i:c,i,0x3", kOwnTarget, 3};
  // Sends TEST UNIT READY until processRequest returns false, that is, until no unit attention is
  // left to answer in place of the command under test.
  for (;;) {
    TestCommand probe = Op(0x00);
    if (!reservation_.processRequest(kOwnTarget, 3, probe.get())) break;
  }
  ASSERT_EQ(Run("c", PrOut(kRegister, 0, kKeyC)), kGood);
  const uint32_t before = Generation();
  // The free port B is named first, yet it must not be registered either: the refusal covers the
  // whole list, as the unchanged generation and key list show.
  EXPECT_EQ(Run("a", with_ports(kKeyA, {"iqn.i:b,i,0x1", "iqn.i:c,i,0x3"})), kConflict) << "c is registered";
  EXPECT_EQ(Generation(), before);
  EXPECT_EQ(Keys("a"), std::vector<uint64_t>{kKeyC});
  ASSERT_EQ(Run("a", with_ports(kKeyA, {"iqn.i:b,i,0x1"})), kGood);
  EXPECT_EQ(Keys("a"), (std::vector<uint64_t>{kKeyC, kKeyA, kKeyA})) << "a and the port it named";
  // The named port's session, logging in, holds the key.
  ASSERT_TRUE(reservation_.registerSession(kOwnTarget, 8, "iqn.i:b,i,0x1", false));
  sessions_["b"] = {"iqn.i:b,i,0x1", kOwnTarget, 8};
  for (;;) {
    TestCommand probe = Op(0x00);
    if (!reservation_.processRequest(kOwnTarget, 8, probe.get())) break;
  }
  // B sent no REGISTER of its own; the RESERVE passes only if its session took over the
  // registration made in its name.
  EXPECT_EQ(Run("b", PrOut(kReserve, kKeyA, 0, kWriteExclusive)), kGood);
}

// REGISTER AND MOVE hands the holder's reservation, with its type, to the port its TransportID
// names through the target port of the relative identifier, under the new key; UNREG ends the
// issuer's registration. The port's session there, logging in afterwards, holds it.
TEST_F(PersistentReservationTest, RegisterAndMoveHandsTheReservationToAnotherPort) {
  reservation_.SetRelativeTargetPort(kOwnTarget, 2);
  reservation_.SetRelativeTargetPort(kPartnerTarget, 3);
  Connect("a", 1);
  ASSERT_EQ(Run("a", PrOut(kRegister, 0, kKeyA)), kGood);
  ASSERT_EQ(Run("a", PrOut(kReserve, kKeyA, 0, kWriteExclusive)), kGood);
  // This list differs from that of a plain REGISTER: flags in byte 17 (0x02 is UNREG), the
  // relative target port in 18 and 19, the TransportID length at 20 and the TransportID itself
  // from 24 on.
  const auto move = [](uint64_t key, uint64_t sark, const std::string& port, uint16_t relative, uint8_t flags) {
    std::vector<uint8_t> list(24, 0);
    PutBig(list, 0, key, 8);
    PutBig(list, 8, sark, 8);
    list[17] = flags;
    PutBig(list, 18, relative, 2);
    const size_t padded = (port.size() + 1 + 3) / 4 * 4;
    std::vector<uint8_t> id(4 + padded, 0);
    id[0] = 0x45;
    PutBig(id, 2, padded, 2);
    std::copy(port.begin(), port.end(), id.begin() + 4);
    PutBig(list, 20, id.size(), 4);
    list.insert(list.end(), id.begin(), id.end());
    const size_t length = list.size();
    return TestCommand({0x5F, kRegisterAndMove, 0, 0, 0, 0, 0, uint8_t(length >> 8), uint8_t(length), 0},
                       std::move(list));
  };
  const std::string to = "iqn.i:b,i,0x1";
  // Three refusals that must leave A the holder: new key 0, relative port 9 that was never set,
  // and a name without the ",i,0x..." part, which names an initiator but no port.
  EXPECT_EQ(Run("a", move(kKeyA, 0, to, 3, 0)), IllegalRequest(0x26)) << "no key";
  EXPECT_EQ(Run("a", move(kKeyA, kKeyB, to, 9, 0)), IllegalRequest(0x26)) << "no such target port";
  EXPECT_EQ(Run("a", move(kKeyA, kKeyB, "iqn.i:b", 3, 0)), IllegalRequest(0x26)) << "no port";
  ASSERT_EQ(Run("a", move(kKeyA, kKeyB, to, 3, 0x02)), kGood);
  EXPECT_EQ(Keys("a"), std::vector<uint64_t>{kKeyB}) << "A left with UNREG";
  ASSERT_TRUE(reservation_.registerSession(kPartnerTarget, 9, to.c_str(), false));
  sessions_["b"] = {to, kPartnerTarget, 9};
  for (;;) {  // past its unit attentions
    TestCommand probe = Op(0x00);
    if (!reservation_.processRequest(kPartnerTarget, 9, probe.get())) break;
  }
  // RESERVE of the same type is GOOD for a holder and a conflict for others, so it tells who holds
  // the reservation without changing it.
  EXPECT_EQ(Run("b", PrOut(kReserve, kKeyB, 0, kWriteExclusive)), kGood) << "B holds it";
  EXPECT_EQ(Run("a", Op(0x2A)), kConflict);
  EXPECT_EQ(Run("b", Op(0x2A)), kExecuted);
}

TEST_F(PersistentReservationTest, ReportCapabilitiesNamesTheTypesAndWhatIsLeftOut) {
  Connect("a", 1);
  TestCommand capabilities = PrIn(kReportCapabilities, 64);
  ASSERT_EQ(Run("a", capabilities), kGood);
  // LENGTH 8; CRH, SIP_C, ATP_C and PTPL_C; TMV; WR_EX_AR EX_AC_RO WR_EX_RO EX_AC WR_EX, EX_AC_AR.
  EXPECT_EQ(capabilities.answer(), (std::vector<uint8_t>{0, 8, 0x1D, 0x80, 0xEA, 0x01, 0, 0}));
  // A REGISTER with APTPL turns persistence through power loss on (PTPL_A), one without off.
  for (const uint8_t flags : {uint8_t{0x01}, uint8_t{0x00}}) {
    // REGISTER AND IGNORE EXISTING KEY can be repeated as is: in the second round A is registered
    // already, and a plain REGISTER with reservation key 0 would conflict.
    ASSERT_EQ(Run("a", PrOut(kRegisterIgnore, 0, kKeyA, 0, flags)), kGood);
    EXPECT_EQ(reservation_.ThroughPowerLoss(), flags != 0);
    TestCommand again = PrIn(kReportCapabilities, 64);
    ASSERT_EQ(Run("a", again), kGood);
    EXPECT_EQ(again.answer()[3] & 0x01, flags) << "PTPL_A";
  }
}

TEST_F(PersistentReservationTest, ReadFullStatusDescribesEveryRegisteredNexus) {
  Connect("a", 1);
  Connect("p", 7, "p", kPartnerTarget);
  reservation_.SetRelativeTargetPort(kOwnTarget, 2);
  reservation_.SetRelativeTargetPort(kPartnerTarget, 3);
  RunSteps({{"a", PrOut(kRegister, 0, kKeyA), kGood},
            {"p", PrOut(kRegister, 0, kKeyB), kGood},
            {"p", PrOut(kReserve, kKeyB, 0, kExclusiveAccessRegistrantsOnly), kGood}});
  TestCommand status = PrIn(kReadFullStatus, 512);
  ASSERT_EQ(Run("a", status), kGood);
  const std::vector<uint8_t> answer = status.answer();
  EXPECT_EQ(ReadBig(answer, 0, 4), Generation());
  // Each: 24 bytes and a TransportID of 4 and "iqn.i:x,1" with its NUL in 12.
  ASSERT_EQ(ReadBig(answer, 4, 4), 2u * (24 + 16));
  ASSERT_EQ(answer.size(), 8u + 2 * (24 + 16));
  // The first descriptor follows the 8-byte header; each takes 24 + 16 = 40 bytes, so the second
  // starts at 48. Holder and type are filled in only for P, as A holds nothing.
  const struct {
    size_t at;
    uint64_t key;
    uint8_t holder, scope_type;
    uint16_t port;
    const char* name;
  } descriptors[] = {{8, kKeyA, 0, 0, 2, "iqn.i:a,1"},
                     {48, kKeyB, 1, kExclusiveAccessRegistrantsOnly, 3, "iqn.i:p,1"}};
  for (const auto& d : descriptors) {
    // Offsets within a descriptor: key at 0, holder flag at 12, scope and type at 13, relative
    // target port at 18, TransportID length 16 at 20, and the TransportID from 24 with its own
    // length of 12 at 26.
    EXPECT_EQ(ReadBig(answer, d.at, 8), d.key);
    EXPECT_EQ(answer[d.at + 12], d.holder);
    EXPECT_EQ(answer[d.at + 13], d.scope_type);
    EXPECT_EQ(ReadBig(answer, d.at + 18, 2), d.port);
    EXPECT_EQ(ReadBig(answer, d.at + 20, 4), 16u);
    EXPECT_EQ(answer[d.at + 24], 0x45) << "iSCSI, initiator port";
    EXPECT_EQ(ReadBig(answer, d.at + 26, 2), 12u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&answer[d.at + 28])), d.name);
  }
}

// RESERVE(6) (0x16) makes a standard reservation. While it stands, PERSISTENT RESERVE commands
// conflict even for A, who made it.
TEST_F(PersistentReservationTest, AStandardReservationRefusesPersistentCommands) {
  Connect("a", 1);
  Connect("b", 2);
  RunSteps({{"a", Op(0x16), kGood},
            {"a", PrOut(kRegister, 0, kKeyA), kConflict},
            {"a", PrIn(kReadKeys, 64), kConflict},
            {"b", PrIn(kReadKeys, 64), kConflict}});
}

// cleanupSession ends a session: a standard reservation ends with it, while a persistent one and
// its registration belong to the port and outlive the session.
TEST_F(PersistentReservationTest, EndingSessionsReleaseStandardButKeepPersistentReservations) {
  Connect("a", 1);
  Connect("b", 2);
  ASSERT_EQ(Run("a", Op(0x16)), kGood);
  EXPECT_TRUE(reservation_.cleanupSession(kOwnTarget, 1));
  EXPECT_FALSE(reservation_.state().m_isReserved);

  Connect("a", 3);
  RunSteps({{"a", PrOut(kRegister, 0, kKeyA), kGood},
            {"a", PrOut(kReserve, kKeyA, 0, kExclusiveAccess), kGood}});
  const uint32_t records = reservation_.sessionCount();
  EXPECT_TRUE(reservation_.cleanupSession(kOwnTarget, 3));
  EXPECT_TRUE(reservation_.state().m_isReserved);
  EXPECT_EQ(Run("b", Op(0x28)), kConflict);
  EXPECT_FALSE(reservation_.cleanupSession(kOwnTarget, 3));  // no live session of that id

  // The port's next session binds to its record again and still holds the reservation.
  Connect("a", 5);
  // The same count shows that id 5 took the kept record; a second record for the port would have
  // no registration and its write would conflict.
  EXPECT_EQ(reservation_.sessionCount(), records);
  EXPECT_EQ(Run("a", Op(0x2A)), kExecuted);
  EXPECT_EQ(Keys("a"), std::vector<uint64_t>{kKeyA});
}

// The reset goes to one target: P, connected through the other, is told nothing. It also drops a
// standard reservation but keeps a persistent one with its registrations.
TEST_F(PersistentReservationTest, LunResetEndsStandardReservationsAndTellsLiveSessions) {
  Connect("a", 1);
  Connect("b", 2);
  Connect("p", 7, "p", kPartnerTarget);
  ASSERT_EQ(Run("a", Op(0x16)), kGood);
  EXPECT_TRUE(reservation_.resetLun(kOwnTarget, 0, nullptr));
  EXPECT_FALSE(reservation_.state().m_isReserved);
  RunSteps({{"a", Op(0x00), UnitAttention(0x29, 0x03)},
            {"b", Op(0x00), UnitAttention(0x29, 0x03)},
            {"p", Op(0x00), kExecuted}});

  RunSteps({{"a", PrOut(kRegister, 0, kKeyA), kGood},
            {"a", PrOut(kReserve, kKeyA, 0, kExclusiveAccess), kGood}});
  EXPECT_TRUE(reservation_.resetLun(kOwnTarget, 0, nullptr));
  EXPECT_TRUE(reservation_.state().m_isReserved);
  EXPECT_EQ(Run("b", Op(0x00)), UnitAttention(0x29, 0x03));
  // Asked through B, whose unit attention has just been taken, while A's is still pending.
  EXPECT_EQ(Keys("b"), std::vector<uint64_t>{kKeyA});
}

// P's record goes with its target, and with it its key and, as P was the holder, the reservation.
TEST_F(PersistentReservationTest, RemovedTargetsTakeTheirRegistrationsAlong) {
  Connect("a", 1);
  Connect("p", 7, "p", kPartnerTarget);
  RunSteps({{"a", PrOut(kRegister, 0, kKeyA), kGood},
            {"p", PrOut(kRegister, 0, kKeyB), kGood},
            {"p", PrOut(kReserve, kKeyB, 0, kWriteExclusive), kGood}});
  EXPECT_TRUE(reservation_.cleanupTargetSessions(kPartnerTarget));
  EXPECT_EQ(reservation_.sessionCount(), 1u);
  EXPECT_EQ(Keys("a"), std::vector<uint64_t>{kKeyA});
  // The holder went with its target.
  EXPECT_FALSE(reservation_.state().m_isReserved);
  EXPECT_TRUE(reservation_.cleanupAllSessions());
  EXPECT_EQ(reservation_.sessionCount(), 0u);
  const ResLunReservationState state = reservation_.state();
  EXPECT_EQ(state.m_pres.m_numRegs, 0u);
  EXPECT_EQ(state.m_regKeyCount, 0u);
}

TEST_F(PersistentReservationTest, ARecordFoundBeforeItsCleanUpStaysValidAndChangesNothing) {
  Connect("a", 1);
  ResLunSessionHold held = reservation_.findSession(kOwnTarget, 1);
  ASSERT_TRUE(held);
  EXPECT_TRUE(reservation_.cleanupAllSessions());
  EXPECT_EQ(reservation_.sessionCount(), 0u);
  // The taken-out record is still there for its holder, and no longer speaks for a session.
  EXPECT_EQ(std::string(held->m_initiatorNameIsid.c_str()), "iqn.i:a,1");
  TestCommand reserve = PrOut(kRegister, 0, kKeyA);
  // False means not answered here: a record out of the list must not register, or m_numRegs would
  // count a registration no record in the list has.
  EXPECT_FALSE(reservation_.processRequest(held.get(), reserve.get()));
  EXPECT_EQ(reservation_.state().m_pres.m_numRegs, 0u);
}

}  // namespace
}  // namespace duplane::testing
