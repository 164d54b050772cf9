// The export of the reservation state into a partner's buffer and its import on another node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirror_plugin/reservations/tests/reservation_fixture.h"

namespace duplane::testing {
namespace {

constexpr uint64_t kExportedKey = 0x0123456789ABCDEF;

std::vector<uint8_t> Export(ResLunReservationEx& reservation, uint32_t size = 4096) {
  std::vector<uint8_t> buffer(size, 0xEE);
  uint32_t length = size;
  EXPECT_TRUE(reservation.exportState_CMD_V1(buffer.data(), &length));
  buffer.resize(length);
  return buffer;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The records, each ended by its NUL, and the final NUL.
std::vector<uint8_t> Records(std::initializer_list<std::string> records) {
  std::vector<uint8_t> bytes;
  for (const std::string& record : records) {
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.push_back(0);
  }
  bytes.push_back(0);
  return bytes;
}

TEST(StateExportTest, TheEmptyStateOfTargetTIs36Bytes) {
  ResLunReservationEx empty("t");
  const std::vector<uint8_t> buffer = Export(empty);
  const std::string first = "t\t0\t0\t0\t0\t0\t0\t0000000000000000\t\t\t0";
  ASSERT_EQ(first.size(), 34u);
  EXPECT_EQ(buffer, Records({first}));

  std::vector<uint8_t> small(35, 0xEE);
  uint32_t length = 35;
  EXPECT_FALSE(empty.exportState_CMD_V1(small.data(), &length));
  EXPECT_EQ(length, 0u);
  length = 0;
  EXPECT_FALSE(empty.exportState_CMD_V1(small.data(), &length));
  EXPECT_FALSE(empty.exportState_CMD_V1(nullptr, &length));
  EXPECT_FALSE(empty.exportState_CMD_V1(small.data(), nullptr));
}

class StateTransferTest : public ReservationTest {
 protected:
  // Two local sessions, A registered with kExportedKey and holding a Write Exclusive reservation of
  // scope 0, and one imported (internal) record that is not exported again.
  void SetUp() override {
    Connect("a", 0x11);
    Connect("b", 0x22);
    RunSteps({{"a", PrOut(kRegister, 0, kExportedKey), kGood},
              {"a", PrOut(kReserve, kExportedKey, 0, kWriteExclusive), kGood}});
    reservation_.registerSession(kPartnerTarget, 0x33, "iqn.i:elsewhere,1", true);
  }
};

TEST_F(StateTransferTest, ExportWritesTheReservationAndTheSessionsThatAreNotInternal) {
  const std::vector<uint8_t> buffer = Export(reservation_);
  EXPECT_EQ(buffer, Records({"iqn.t:own\t1\t1\t1\t1\t0\t1\t0123456789ABCDEF\t\t\t0",
                             "iqn.i:a,1\t17\tiqn.t:own\t1\t0123456789ABCDEF\t1",
                             "iqn.i:b,1\t34\tiqn.t:own\t0\t0000000000000000"}));
}

TEST_F(StateTransferTest, TheHolderTravelsAndAStateWithoutItNamesTheFirstNexusOfTheKey) {
  // B registers with the holder's key: only A holds, on the partner as here.
  ASSERT_EQ(Run("b", PrOut(kRegister, 0, kExportedKey)), kGood);
  std::vector<uint8_t> buffer = Export(reservation_);
  ResLunReservationEx partner("iqn.t:other");
  ASSERT_TRUE(partner.importState_CMD_V1(buffer.data(), uint32_t(buffer.size())));
  TestCommand write_a = Op(0x2A), write_b = Op(0x2A);
  EXPECT_FALSE(partner.processRequest(kOwnTarget, 0x11, write_a.get()));
  EXPECT_EQ(OutcomeOf(partner.processRequest(kOwnTarget, 0x22, write_b.get()), write_b), kConflict);

  // A partner that does not send the holder: the first record of the reservation key holds.
  std::vector<uint8_t> without = Records({"iqn.t:own\t1\t1\t3\t3\t0\t2\t0123456789ABCDEF\t\t\t0",
                                          "iqn.i:b,1\t34\tiqn.t:own\t1\t0123456789ABCDEF",
                                          "iqn.i:a,1\t17\tiqn.t:own\t1\t0123456789ABCDEF"});
  ResLunReservationEx older("iqn.t:other");
  ASSERT_TRUE(older.importState_CMD_V1(without.data(), uint32_t(without.size())));
  TestCommand read_a = Op(0x28), read_b = Op(0x28);
  EXPECT_FALSE(older.processRequest(kOwnTarget, 0x22, read_b.get()));
  EXPECT_EQ(OutcomeOf(older.processRequest(kOwnTarget, 0x11, read_a.get()), read_a), kConflict);
}

TEST_F(StateTransferTest, APartnerRebuildsTheRegistrationsFromTheSessions) {
  std::vector<uint8_t> buffer = Export(reservation_);
  ResLunReservationEx partner("iqn.t:other");
  partner.registerSession("iqn.t:other", 5, "iqn.i:gone,1", false);
  ASSERT_TRUE(partner.importState_CMD_V1(buffer.data(), uint32_t(buffer.size())));

  EXPECT_FALSE(partner.findSessionByNames("iqn.i:gone,1", "iqn.t:other"));
  EXPECT_EQ(partner.sessionCount(), 2u);
  ResLunSessionHold a = partner.findSession(kOwnTarget, 0x11);
  ResLunSessionHold b = partner.findSession(kOwnTarget, 0x22);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->m_internal && b->m_internal);
  EXPECT_TRUE(a->m_registered);
  EXPECT_EQ(a->m_resKey, kExportedKey);
  EXPECT_FALSE(b->m_registered);

  const ResLunReservationState mine = reservation_.state(), theirs = partner.state();
  EXPECT_TRUE(theirs.m_isReserved && theirs.m_isPersistent);
  EXPECT_EQ(theirs.m_pres.m_generation, mine.m_pres.m_generation);
  EXPECT_EQ(theirs.m_pres.m_type, mine.m_pres.m_type);
  EXPECT_EQ(theirs.m_pres.m_scope, mine.m_pres.m_scope);
  EXPECT_EQ(theirs.m_pres.m_resKey, kExportedKey);
  EXPECT_EQ(theirs.m_pres.m_numRegs, 1u);
  EXPECT_EQ(theirs.m_regKeyCount, 1u);

  // The partner's export leaves the internal records out: no echo.
  std::vector<uint8_t> echo(4096);
  uint32_t length = uint32_t(echo.size());
  ASSERT_TRUE(partner.exportState_CMD_V1(echo.data(), &length));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(echo.data())).rfind("iqn.t:other\t1\t1", 0),
            0u);
  EXPECT_EQ(echo[std::string(reinterpret_cast<const char*>(echo.data())).size() + 1], 0u);
}

TEST_F(StateTransferTest, TheOwnNodeGetsLocalRecordsThatBindAtTheNextRegistration) {
  std::vector<uint8_t> buffer = Export(reservation_);
  ASSERT_TRUE(reservation_.importState_CMD_V1(buffer.data(), uint32_t(buffer.size())));
  EXPECT_EQ(reservation_.sessionCount(), 2u);
  ResLunSessionHold a = reservation_.findSessionByNames("iqn.i:a,1", kOwnTarget);
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->m_internal);
  EXPECT_EQ(a->m_sessionId, 0u);
  // A live session's commands find no record until it registers again, then it holds.
  EXPECT_EQ(Run("a", Op(0x2A)), kExecuted);
  EXPECT_EQ(Run("b", Op(0x2A)), kExecuted);
  Connect("a", 0x44);
  Connect("b", 0x55);
  EXPECT_EQ(reservation_.findSession(kOwnTarget, 0x44).get(), a.get());
  EXPECT_EQ(Run("a", Op(0x2A)), kExecuted);
  EXPECT_EQ(Run("b", Op(0x2A)), kConflict);
  EXPECT_EQ(Keys("a"), std::vector<uint64_t>{kExportedKey});
}

TEST_F(StateTransferTest, AFailedImportKeepsWhatItReadAndTheNextStartsEmpty) {
  std::vector<uint8_t> bad = Records({"iqn.t:own\t1\t1\t9\t1\t0\t2\t0123456789ABCDEF\t\t\t0",
                                      "iqn.i:a,1\t17\tiqn.t:p\t1\t0123456789ABCDEF",
                                      "iqn.i:b,1\t34\tiqn.t:p\t1\t0123456789ABCDE",
                                      "iqn.i:c,1\t51\tiqn.t:p\t0\t0000000000000000"});
  EXPECT_FALSE(reservation_.importState_CMD_V1(bad.data(), uint32_t(bad.size())));
  EXPECT_EQ(reservation_.sessionCount(), 1u);
  EXPECT_TRUE(reservation_.findSession("iqn.t:p", 17)->m_registered);
  EXPECT_EQ(reservation_.state().m_pres.m_numRegs, 1u);

  // Registration count above the registered records: imported, the rebuilt count stays.
  std::vector<uint8_t> good = Records({"iqn.t:own\t0\t0\t0x10\t0\t0\t5\t0000000000000000\t\t\t0",
                                       "iqn.i:c,1\t3\tiqn.t:p\t1\tfedcba9876543210"});
  ASSERT_TRUE(reservation_.importState_CMD_V1(good.data(), uint32_t(good.size())));
  EXPECT_EQ(reservation_.sessionCount(), 1u);
  const ResLunReservationState state = reservation_.state();
  EXPECT_EQ(state.m_pres.m_numRegs, 1u);
  EXPECT_EQ(state.m_pres.m_generation, 16u);
  EXPECT_EQ(reservation_.findSession("iqn.t:p", 3)->m_resKey, 0xFEDCBA9876543210u);
}

TEST_F(StateTransferTest, MalformedBuffersAreReadWithinTheirLength) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool imported;
  } cases[] = {
      // The last byte becomes the final NUL: here it cuts a field that may be empty ...
      {"no final NUL", Bytes("t\t1\t0\t0\t0\t0\t0\t0000000000000000\t\t\t7"), true},
      // ... and here the reservation key, which then is too short.
      {"a key cut short", Bytes("t\t1\t0\t0\t0\t0\t0\t0000000000000000"), false},
      {"an empty buffer", Bytes(std::string(1, '\0')), true},
      {"only sessions", Records({"", "i\t1\tt\t0\t0000000000000000"}), true},
      {"a short reservation key", Records({"t\t1\t1\t0\t1\t0\t0\t00"}), false},
      {"a key with a blank", Records({"t\t0\t0\t0\t0\t0\t0\t00000000 0000000"}), false},
      {"a TAB before the end", Records({"t\t1\t", "i\t1"}), true},
      {"extra fields",
       Records({"t\t0\t0\t0\t0\t0\t0\t0000000000000000\t\t\t0\tx\ty",
                "i\t1\tt\t0\t0000000000000000\tz"}),
       true},
      {"a registered session without a key", Records({"", "i\t1\tt\t1"}), true},
      {"one session twice",
       Records({"", "i\t1\tt\t1\t0000000000000001", "i\t1\tt\t1\t0000000000000002"}), true},
  };
  for (const auto& item : cases) {
    std::vector<uint8_t> buffer = item.bytes;
    EXPECT_EQ(reservation_.importState_CMD_V1(buffer.data(), uint32_t(buffer.size())),
              item.imported)
        << item.what;
  }
  EXPECT_FALSE(reservation_.importState_CMD_V1(nullptr, 10));
  uint8_t one = 'x';
  EXPECT_FALSE(reservation_.importState_CMD_V1(&one, 0));
}

// Initiator ports come and go (every new login of a client has a port of its own): a gone
// session without a registration leaves no record, so the state a returning partner takes whole
// stays within its buffer however many logins there were; a registered one stays and is exported.
TEST_F(StateTransferTest, SessionsThatHaveGoneWithoutARegistrationLeaveNoRecord) {
  const uint32_t records = reservation_.sessionCount();
  for (uint32_t port = 1; port <= 5000; ++port) {
    Connect("client", 0x1000 + port, "port" + std::to_string(port));
    ASSERT_TRUE(reservation_.cleanupSession(kOwnTarget, 0x1000 + port));
  }
  EXPECT_EQ(reservation_.sessionCount(), records);
  std::vector<uint8_t> buffer(kReservationStateBufferSize);
  uint32_t length = kReservationStateBufferSize;
  EXPECT_TRUE(reservation_.exportState_CMD_V1(buffer.data(), &length));

  EXPECT_TRUE(reservation_.cleanupSession(kOwnTarget, 0x11));
  EXPECT_TRUE(reservation_.cleanupSession(kOwnTarget, 0x22));
  EXPECT_EQ(reservation_.sessionCount(), records - 1) << "b had no registration";
  const std::vector<uint8_t> exported = Export(reservation_);
  EXPECT_NE(std::string(exported.begin(), exported.end()).find("iqn.i:a,1"), std::string::npos);
  EXPECT_EQ(std::string(exported.begin(), exported.end()).find("iqn.i:b,1"), std::string::npos);
}

}  // namespace
}  // namespace duplane::testing
