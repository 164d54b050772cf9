/*
 * Parses the administrator's preference text and merges it with the current view of the groups
 * into the states to report. Both functions work on their arguments alone and share no state.
 */
#include "mirror_plugin/filters/alua_preferred_states.h"

#include <algorithm>

#include "mirror_plugin/filters/alua_filter.h"

namespace duplane {

std::optional<std::vector<int32_t>> ParsePreferredAluaStates(const std::string& text) {
  std::vector<int32_t> states;
  if (text.empty()) return states;
  // Digits sit at even positions and commas between them: "0,1" gives optimized, non-optimized.
  // For "0," the comma is accepted, then position 2 is past the end and the text is rejected.
  for (size_t at = 0;; at += 2) {
    if (at >= text.size() || (text[at] != '0' && text[at] != '1')) return std::nullopt;
    states.push_back(text[at] == '0' ? kAluaActiveOptimized : kAluaActiveNonOptimized);
    if (at + 1 == text.size()) return states;
    if (text[at + 1] != ',') return std::nullopt;
  }
}

std::map<uint32_t, int32_t> ReportedAluaStates(const std::vector<int32_t>& chosen,
                                               const std::vector<uint32_t>& every_priority,
                                               const std::vector<AluaGroupView>& groups) {
  std::vector<uint32_t> order = every_priority;
  std::sort(order.begin(), order.end());
  // Duplicates must go, because the position in this list selects the digit: priorities 5, 2, 5
  // become 2, 5, and priority 5 takes chosen[1].
  order.erase(std::unique(order.begin(), order.end()), order.end());
  const auto chosen_for = [&](uint32_t priority) {
    const size_t index = static_cast<size_t>(std::lower_bound(order.begin(), order.end(), priority) - order.begin());
    const bool listed = index < order.size() && order[index] == priority && index < chosen.size();
    return listed ? chosen[index] : kAluaActiveOptimized;
  };
  // A state another part set (an ALUA shutdown, a partner's notice) stands; the chosen state
  // takes the place of the optimized one every node starts with.
  std::map<uint32_t, int32_t> reported;
  bool optimized_left = false;
  for (const AluaGroupView& group : groups) {
    const int32_t state = group.kept == kAluaActiveOptimized ? chosen_for(group.priority) : group.kept;
    optimized_left = optimized_left || (group.serving && state == kAluaActiveOptimized);
    reported[group.priority] = state;
  }
  // If the only serving group was chosen non-optimized, it is reported optimized after all; a
  // group kept in standby is not promoted.
  if (!optimized_left) {
    for (const AluaGroupView& group : groups) {
      if (group.serving && group.kept == kAluaActiveOptimized) reported[group.priority] = kAluaActiveOptimized;
    }
  }
  return reported;
}

}  // namespace duplane
