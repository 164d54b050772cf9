/*
 * Keeps a count of held locks per rank for each thread and checks a new lock against the higher
 * ranks. The note is made before the lock itself is entered, so a wrong order is reported before
 * the thread can block.
 */
#include "mirror_plugin/runtime/lock_order.h"

#include <cstdlib>

#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr int kRanks = 3;
thread_local uint32_t g_held[kRanks] = {};

const char* RankName(int rank) {
  switch (static_cast<LockRank>(rank)) {
    case LockRank::kPartnerList: return "the partner list";
    case LockRank::kHeaderDocument: return "the header document";
    default: return "an unranked lock";
  }
}

}  // namespace

bool LockOrderHolds(LockRank rank) {
  const int wanted = static_cast<int>(rank);
  // Re-entry passes even under a higher rank: holding 1, then 2, then taking 1 again is allowed.
  if (wanted == 0 || g_held[wanted] != 0) return true;
  for (int higher = wanted + 1; higher < kRanks; ++higher) {
    if (g_held[higher] != 0) return false;
  }
  return true;
}

void NoteLockTaken(LockRank rank) {
  const int taken = static_cast<int>(rank);
  if (taken == 0) return;
  if (!LockOrderHolds(rank)) {
    for (int higher = taken + 1; higher < kRanks; ++higher) {
      if (g_held[higher] == 0) continue;
      LogAlways("Lock order broken: %s is taken while %s is held!", RankName(taken),
                RankName(higher));
    }
#ifndef NDEBUG
    std::abort();
#endif
  }
  // Counted even after a logged break, so the matching leave balances.
  ++g_held[taken];
}

void NoteLockLeft(LockRank rank) {
  const int left = static_cast<int>(rank);
  if (left != 0 && g_held[left] != 0) --g_held[left];
}

}  // namespace duplane
