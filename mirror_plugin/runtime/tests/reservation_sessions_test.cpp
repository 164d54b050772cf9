/*
 * Registers three sessions in one engine, then checks the starting fields of a record and both
 * lookups, one by name and number, the other by two names.
 */
#include "mirror_plugin/runtime/reservation_sessions.h"

#include <gtest/gtest.h>

namespace duplane {
namespace {

TEST(ReservationSessionsTest, LookupsFindTheFirstRecordInRegistrationOrder) {
  ResLunSessionEngine engine;
  ResLunSessionRecord* first = engine.registerSession("iqn.t:a", 7, "iqn.i:one", 1);
  ResLunSessionRecord* second = engine.registerSession("iqn.t:a", 7, "iqn.i:two", 0);
  ResLunSessionRecord* other = engine.registerSession("iqn.t:b", 8, "iqn.i:one", 0);

  EXPECT_EQ(first->flag_a, 0);
  EXPECT_EQ(first->flag_b, 1);
  EXPECT_EQ(first->flag_c, 0);
  EXPECT_EQ(first->reserved, 0u);
  EXPECT_TRUE(first->unit_attentions.empty());

  // The second record has the same name and number, so the earliest registered must win.
  EXPECT_EQ(engine.findSession("iqn.t:a", 7), first);
  EXPECT_EQ(engine.findSession("iqn.t:b", 8), other);
  EXPECT_EQ(engine.findSession("IQN.T:A", 7), nullptr);  // names are compared exactly
  // Name and number must match in the same record.
  EXPECT_EQ(engine.findSession("iqn.t:a", 8), nullptr);
  EXPECT_EQ(engine.findSessionByNames("iqn.t:a", "iqn.i:two"), second);
  EXPECT_EQ(engine.findSessionByNames("iqn.t:b", "iqn.i:two"), nullptr);
}

}  // namespace
}  // namespace duplane
