// Sessions that come, work and go on several threads while the state is exported, replaced by
// an import and emptied: every record a thread found stays usable, and the registrations stay
// counted right.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/reservations/tests/reservation_fixture.h"

namespace duplane::testing {
namespace {

TEST(ConcurrentSessionsTest, CommandsCleanUpsAndImportsInterleaveSafely) {
  ResLunReservationEx reservation(kOwnTarget);
  constexpr int kWorkers = 4, kRounds = 300;
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int worker = 0; worker < kWorkers; ++worker) {
    workers.emplace_back([&, worker] {
      const std::string initiator = "iqn.i:" + std::to_string(worker) + ",1";
      for (int round = 0; round < kRounds; ++round) {
        const uint32_t id = uint32_t(worker * 1000 + round + 1);
        reservation.registerSession(kOwnTarget, id, initiator.c_str(), false);
        ResLunSessionHold held = reservation.findSession(kOwnTarget, id);
        for (TestCommand command : {PrOut(kRegisterIgnore, 0, uint64_t(worker + 1)),
                                    PrOut(kReserve, uint64_t(worker + 1), 0, kWriteExclusive),
                                    PrIn(kReadKeys, 64), Op(0x2A), Op(0x16), Op(0x17),
                                    PrOut(kPreempt, uint64_t(worker + 1), 0, kExclusiveAccess),
                                    PrOut(kRegister, uint64_t(worker + 1), 0)}) {
          reservation.processRequest(kOwnTarget, id, command.get());
        }
        if (held) {
          // Whatever happened to the record meanwhile, a hold keeps it readable.
          EXPECT_EQ(held->m_initiatorNameIsid.c_str(), initiator);
          reservation.processRequest(held.get(), Op(0x00).get());
        }
        reservation.cleanupSession(kOwnTarget, id);
      }
    });
  }
  std::thread churn([&] {
    std::vector<uint8_t> buffer(kReservationStateBufferSize);
    while (!stop) {
      uint32_t length = uint32_t(buffer.size());
      if (reservation.exportState_CMD_V1(buffer.data(), &length)) {
        EXPECT_TRUE(reservation.importState_CMD_V1(buffer.data(), length));
      }
      reservation.resetLun(kOwnTarget, 0, nullptr);
      reservation.notifyAllSessions(0x2A, 0x09);
      reservation.cleanupAllSessions();
    }
  });
  for (std::thread& worker : workers) worker.join();
  stop = true;
  churn.join();

  // What is left is counted right: one registration per registered record (every worker is
  // one initiator port, so it has at most one record).
  uint32_t registered = 0;
  for (int worker = 0; worker < kWorkers; ++worker) {
    const std::string initiator = "iqn.i:" + std::to_string(worker) + ",1";
    ResLunSessionHold record = reservation.findSessionByNames(initiator.c_str(), kOwnTarget);
    if (record && record->m_registered) ++registered;
  }
  EXPECT_EQ(reservation.state().m_pres.m_numRegs, registered);
  EXPECT_LE(reservation.sessionCount(), uint32_t(kWorkers));
}

}  // namespace
}  // namespace duplane::testing
