// The removals of partners that this node's administrator asked for and that are under way.
// Another node that takes the same removal at the same moment sends it here while this node
// waits for that node's answer, or while this node applies the step; its receiver joins the
// removal under way and answers at once, since this node applies the same step itself. Applied
// on its own instead, the request waited behind the removal's shutdown of the removed nodes and
// its own step (the partner list as writer, behind the readers that wait out those nodes), and
// the other commands of its link waited behind it, past the requester's send time-out: both
// administrators were told the removal failed, or the requester shut this node down.
// Any thread may call it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace duplane {

class RemovalsUnderWay {
 public:
  RemovalsUnderWay() = default;
  RemovalsUnderWay(const RemovalsUnderWay&) = delete;
  RemovalsUnderWay& operator=(const RemovalsUnderWay&) = delete;

  // Marks the removal of `names` under way; returns its id for End.
  uint64_t Begin(const std::vector<std::string>& names);
  // True when one removal under way removes every one of `names`: it counts as joined.
  bool Join(const std::vector<std::string>& names);
  // True when another node's request joined removal `id`, so that node was told it is done.
  bool Joined(uint64_t id);
  // Ends removal `id`: no request joins it any more.
  void End(uint64_t id);

 private:
  struct Removal {
    uint64_t id;
    std::vector<std::string> names;  // sorted
    bool joined;
  };
  std::mutex lock_;
  std::vector<Removal> removals_;  // guarded by lock_
  uint64_t last_id_ = 0;           // guarded by lock_
};

}  // namespace duplane
