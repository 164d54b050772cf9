/*
 * Runs each partner's dereference on a thread kept in a shared list, which Drop sweeps of ended
 * threads and WaitForAll empties and joins.
 */
#include "mirror_plugin/core/partner_ends.h"

#include <algorithm>
#include <utility>

#include "mirror_plugin/link/partner_node.h"

namespace duplane {

PartnerEnds::~PartnerEnds() { WaitForAll(); }

void PartnerEnds::Drop(CHAPartnerNode* partner) {
  auto thread = std::make_unique<os::Thread>();
  // Held through the start and the push, so WaitForAll cannot miss a thread already started.
  std::lock_guard hold(lock_);
  // The ended ones go; the running ones stay until they end.
  threads_.erase(std::remove_if(threads_.begin(), threads_.end(),
                                [](const auto& ended) { return !ended->IsRunning(); }),
                 threads_.end());
  const os::ErrorCode started = thread->Start(
      [partner] {
        partner->dereference();
        return 0u;
      },
      {"partner end"});
  if (started != os::kErrorSuccess) {
    // The lambda will not run, so the reference would leak unless dropped here.
    partner->dereference();
    return;
  }
  threads_.push_back(std::move(thread));
}

void PartnerEnds::WaitForAll() {
  std::vector<std::unique_ptr<os::Thread>> running;
  {
    std::lock_guard hold(lock_);
    // Swapped out so the joins run without lock_; a thread Drop adds afterwards is not waited for
    // by this call.
    running.swap(threads_);
  }
  for (const auto& thread : running) thread->Join(os::kInfinite);
}

}  // namespace duplane
