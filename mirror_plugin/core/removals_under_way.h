// The removals of partners that this node's administrator asked for and that are under way.
// Another node that takes the same removal at the same moment sends it here while this node
// waits for that node's answer; its receiver joins the removal under way and answers at once,
// since this node applies the same step itself once its partners have answered. Waiting instead
// for the local step kept the receiver behind the removal's own shutdown of the removed nodes
// (its sections and partner list), and so each node's request waited for the other's answer
// until both timed out and the administrators at both nodes were told the removal failed.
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
  // Ends removal `id`; true when another node's request joined it, so that node was told done.
  bool End(uint64_t id);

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
