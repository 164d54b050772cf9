// The administrator's preferred ALUA paths: the creation key's list read by node priority, and
// the states reported from it as the nodes that serve change.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/filters/alua_filter.h"
#include "mirror_plugin/filters/alua_preferred_states.h"

namespace duplane {
namespace {

constexpr int32_t kOpt = kAluaActiveOptimized;
constexpr int32_t kNon = kAluaActiveNonOptimized;

// Each position holds a single 0 or 1, 0 for optimized and 1 for non-optimized, with exactly one
// comma between entries: "1,1,0" gives non-optimized, non-optimized, optimized. One bad entry
// rejects the whole list; the valid entries before it are not kept.
TEST(AluaPreferredStatesTest, TheListIsReadByNodeOrAsNone) {
  struct Case {
    const char* text;
    // An empty vector is an accepted list without a preference, while nullopt is a rejected list,
    // so the two must not be merged.
    std::optional<std::vector<int32_t>> states;
  } const cases[] = {
      {"", std::vector<int32_t>{}},
      {"0", std::vector<int32_t>{kOpt}},
      {"0,1", std::vector<int32_t>{kOpt, kNon}},
      {"1,1,0", std::vector<int32_t>{kNon, kNon, kOpt}},
      {"0,", std::nullopt},
      {",0", std::nullopt},
      {"0,,1", std::nullopt},
      {"2", std::nullopt},
      {"0;1", std::nullopt},
      {"01", std::nullopt},
      {" 0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePreferredAluaStates(c.text), c.states) << c.text;
}

TEST(AluaPreferredStatesTest, TheChosenStatesFollowWhichNodesServe) {
  struct Case {
    const char* what;
    std::vector<int32_t> chosen;
    // The entries of `chosen` go to the priorities in ascending order, not in the order given
    // here: with {5, 2}, node 2 takes the first entry and node 5 the second.
    std::vector<uint32_t> priorities;
    // A group gives its node's priority, its current state and whether it serves. An optimized
    // state gives way to the chosen one; any other state in these cases is reported unchanged.
    std::vector<AluaGroupView> groups;
    std::map<uint32_t, int32_t> reported;
  } const cases[] = {
      {"no preference: all optimized", {}, {1, 2}, {{1, kOpt, true}, {2, kOpt, true}}, {{1, kOpt}, {2, kOpt}}},
      {"the first node preferred", {kOpt, kNon}, {1, 2}, {{1, kOpt, true}, {2, kOpt, true}}, {{1, kOpt}, {2, kNon}}},
      {"by priority, whatever the order the groups come in", {kNon, kOpt}, {5, 2},
       {{5, kOpt, true}, {2, kOpt, true}}, {{2, kNon}, {5, kOpt}}},
      {"the preferred node gone: the other takes over", {kOpt, kNon}, {1, 2},
       {{1, kOpt, false}, {2, kOpt, true}}, {{1, kOpt}, {2, kOpt}}},
      {"one of two preferred gone: the third stays non-optimized", {kOpt, kOpt, kNon}, {1, 2, 3},
       {{1, kOpt, false}, {2, kOpt, true}, {3, kOpt, true}}, {{1, kOpt}, {2, kOpt}, {3, kNon}}},
      {"a state another part set stands", {kOpt, kNon}, {1, 2},
       {{1, kAluaUnavailable, true}, {2, kOpt, true}}, {{1, kAluaUnavailable}, {2, kOpt}}},
      {"a partner's non-optimized notice stands and is not promoted", {kOpt, kOpt}, {1, 2},
       {{1, kOpt, false}, {2, kNon, true}}, {{1, kOpt}, {2, kNon}}},
      {"a node past the list's end is optimized", {kNon}, {1, 2}, {{1, kOpt, true}, {2, kOpt, true}},
       {{1, kNon}, {2, kOpt}}},
      {"a replica counts in the order without a group", {kNon, kNon, kOpt}, {1, 2, 3},
       {{1, kOpt, true}, {3, kOpt, true}}, {{1, kNon}, {3, kOpt}}},
      {"nobody serves: the chosen states", {kOpt, kNon}, {1, 2}, {{1, kOpt, false}, {2, kOpt, false}},
       {{1, kOpt}, {2, kNon}}},
  };
  // The cases with {optimized, non-optimized} show the takeover: once node 1 stops serving or is
  // unavailable, node 2 is reported optimized. It needs a serving node to promote, so with none
  // the chosen states come back.
  for (const Case& c : cases) {
    EXPECT_EQ(ReportedAluaStates(c.chosen, c.priorities, c.groups), c.reported) << c.what;
  }
}

}  // namespace
}  // namespace duplane
