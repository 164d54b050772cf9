// The session records, their lookups, the unit-attention queue and the gate every client
// command passes, on the engine alone.
#include <gtest/gtest.h>

#include "mirror_plugin/reservations/res_lun_session_engine.h"
#include "mirror_plugin/reservations/tests/command_records.h"

namespace duplane::testing {
namespace {

// Each test registers sessions by target, id and initiator name, queues unit attentions on the
// records it gets back, and then sends commands that the engine must match to those records by
// target and id. The order of the commands matters, because a command that reports an attention
// also takes it off the queue.
constexpr char kOwn[] = "iqn.t:own";
constexpr char kPartner[] = "iqn.t:partner";

// Answers the abort hook with success and aborts nothing, so no list of running tasks is needed
// behind the engine.
class PlainEngine final : public ResLunSessionEngine {
 public:
  PlainEngine() : ResLunSessionEngine(kOwn) {}
  bool abortSessionTasks(ResLunSession*, ssc::LUMIVANE_SCSI_COMMAND*) override { return true; }
};

// The command is a temporary that ends with the call, so only its outcome can be checked. A test
// that inspects the record afterwards, or uses another target, calls the engine directly.
Outcome Gate(PlainEngine& engine, uint32_t id, TestCommand&& command) {
  return OutcomeOf(engine.processRequest(kOwn, id, command.get()), command);
}

TEST(SessionEngineTest, LookupsFindRecordsByIdOrByNamesExactly) {
  PlainEngine engine;
  // The returned hold is dropped at once; the raw pointer stays usable because the engine keeps
  // the record.
  ResLunSession* first = engine.registerSession(kOwn, 7, "iqn.i:one,1", false).get();
  ResLunSession* second = engine.registerSession(kOwn, 8, "iqn.i:two,1", false).get();
  // Shares id 7 and the initiator name with the first record, so only the target tells the two
  // apart.
  ResLunSession* other = engine.registerSession(kPartner, 7, "iqn.i:one,1", true).get();

  EXPECT_EQ(engine.findSession(kOwn, 7).get(), first);
  EXPECT_EQ(engine.findSession(kPartner, 7).get(), other);
  // Target names are compared with case.
  EXPECT_FALSE(engine.findSession("IQN.T:OWN", 7));
  EXPECT_FALSE(engine.findSession(kOwn, 9));
  EXPECT_EQ(engine.findSessionByNames("iqn.i:two,1", kOwn).get(), second);
  EXPECT_FALSE(engine.findSessionByNames("iqn.i:two,1", kPartner));
  EXPECT_FALSE(first->m_registered);
  EXPECT_EQ(first->m_resKey, 0u);
  EXPECT_TRUE(other->m_internal);
}

// The second registration matches by initiator name and target, not by id: the record takes id 2
// and keeps its registered flag, so a registration outlasts a new login.
TEST(SessionEngineTest, ANewSessionOfThePortAndTargetReusesItsRecord) {
  PlainEngine engine;
  ResLunSession* record = engine.registerSession(kOwn, 1, "iqn.i:a,1", false).get();
  record->m_registered = true;
  record->m_sessionId = 0;  // the session ended
  EXPECT_EQ(engine.registerSession(kOwn, 2, "iqn.i:a,1", false).get(), record);
  EXPECT_EQ(engine.sessionCount(), 1u);
  EXPECT_EQ(record->m_sessionId, 2u);
  EXPECT_TRUE(record->m_registered);
  // Another ISID is another port.
  EXPECT_NE(engine.registerSession(kOwn, 3, "iqn.i:a,2", false).get(), record);
  EXPECT_EQ(engine.sessionCount(), 2u);
}

TEST(SessionEngineTest, UnitAttentionsComeOneACommandInOrderAndOnlyOnce) {
  PlainEngine engine;
  ResLunSession* record = engine.registerSession(kOwn, 1, "iqn.i:a,1", false).get();
  EXPECT_EQ(Gate(engine, 1, Op(0x00)), kExecuted);
  EXPECT_TRUE(record->setUnitAttention(0x29, 0x01));
  EXPECT_TRUE(record->setUnitAttention(0x2A, 0x09));
  // A repeat succeeds but adds no entry: four calls leave three attentions, reported below as
  // 29/01, 2A/09 and 2A/03.
  EXPECT_TRUE(record->setUnitAttention(0x29, 0x01));  // already queued
  EXPECT_TRUE(record->setUnitAttention(0x2A, 0x03));

  EXPECT_EQ(Gate(engine, 1, Op(0x28)), UnitAttention(0x29, 0x01));
  EXPECT_EQ(Gate(engine, 1, Op(0x12)), kExecuted);  // INQUIRY consumes none
  EXPECT_EQ(Gate(engine, 1, Op(0xA3)), kExecuted);  // nor MAINTENANCE IN
  EXPECT_EQ(Gate(engine, 1, Op(0x00)), UnitAttention(0x2A, 0x09));
  EXPECT_EQ(Gate(engine, 1, Op(0x2A)), UnitAttention(0x2A, 0x03));
  EXPECT_EQ(Gate(engine, 1, Op(0x00)), kExecuted);
  // The flag drops once the last queued attention has been reported.
  EXPECT_FALSE(record->m_uaPending);
}

TEST(SessionEngineTest, ReportLunsRemovesOnlyTheReportedLunsChange) {
  PlainEngine engine;
  ResLunSession* record = engine.registerSession(kOwn, 1, "iqn.i:a,1", false).get();
  record->setUnitAttention(0x3F, 0x0E);
  record->setUnitAttention(0x29, 0x01);
  EXPECT_EQ(Gate(engine, 1, Op(0xA0)), kExecuted);
  // The second REPORT LUNS shows that 29/01 stays queued even when it is the only one left.
  EXPECT_EQ(Gate(engine, 1, Op(0xA0)), kExecuted);
  EXPECT_EQ(Gate(engine, 1, Op(0x00)), UnitAttention(0x29, 0x01));
  EXPECT_EQ(Gate(engine, 1, Op(0x00)), kExecuted);
}

TEST(SessionEngineTest, NotifyAllSessionsReachesOnlyThisNodesOwnSessions) {
  PlainEngine engine;
  engine.registerSession(kOwn, 1, "iqn.i:a,1", false);
  // On the node's own target but internal, so it is passed over like the partner's session.
  engine.registerSession(kOwn, 2, "iqn.i:b,1", true);
  engine.registerSession(kPartner, 3, "iqn.i:c,1", false);
  EXPECT_TRUE(engine.notifyAllSessions(0x2A, 0x09));
  EXPECT_TRUE(engine.findSession(kOwn, 1)->m_uaPending);
  EXPECT_FALSE(engine.findSession(kOwn, 2)->m_uaPending);
  EXPECT_FALSE(engine.findSession(kPartner, 3)->m_uaPending);
}

TEST(SessionEngineTest, QueryUnitAttentionAnswersReservationCommandsBeforeTheyAreForwarded) {
  PlainEngine engine;
  ResLunSession* record = engine.registerSession(kOwn, 1, "iqn.i:a,1", false).get();
  record->setUnitAttention(0x2A, 0x09);
  TestCommand inquiry = Op(0x12);
  EXPECT_FALSE(engine.queryUnitAttention(kOwn, 1, inquiry.get()));
  TestCommand reserve = Op(0x16);
  // True means the command has been answered with the attention, which is consumed; the repeat
  // below finds the queue empty.
  EXPECT_TRUE(engine.queryUnitAttention(kOwn, 1, reserve.get()));
  EXPECT_EQ(OutcomeOf(true, reserve), UnitAttention(0x2A, 0x09));
  TestCommand again = Op(0x16);
  EXPECT_FALSE(engine.queryUnitAttention(kOwn, 1, again.get()));
  // No record: the command passes.
  EXPECT_FALSE(engine.queryUnitAttention(kOwn, 99, again.get()));
}

TEST(SessionEngineTest, ACommandOfAnUnknownSessionPassesUnchanged) {
  PlainEngine engine;
  // The queued attention would show up if a lookup matched on the target or the id alone.
  engine.registerSession(kOwn, 1, "iqn.i:a,1", false)->setUnitAttention(0x29, 0x01);
  TestCommand command = Op(0x28);
  EXPECT_FALSE(engine.processRequest(kOwn, 2, command.get()));
  EXPECT_FALSE(engine.processRequest(kPartner, 1, command.get()));
  EXPECT_EQ(command.record().m_ScsiStatus, 0u);
  EXPECT_EQ(command.record().m_RequestStatus, 0u);
}

TEST(SessionEngineTest, TheReservationChangingCommands) {
  // An int counter, since a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    const bool changes =
        code == 0x16 || code == 0x17 || code == 0x56 || code == 0x57 || code == 0x5F;
    EXPECT_EQ(ChangesReservations(uint8_t(code)), changes) << code;
  }
}

}  // namespace
}  // namespace duplane::testing
