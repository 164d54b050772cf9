// The record of partners removed lately stays bounded: the oldest name goes first, and a name
// removed again counts as removed now.
#include <gtest/gtest.h>

#include <string>

#include "mirror_plugin/core/recent_removals.h"

namespace duplane {
namespace {

std::string Name(size_t i) { return "iqn.2026-12.local.lumivane:n" + std::to_string(i); }

TEST(RecentRemovalsTest, KeepsTheLastNamesRemovedOldestOutFirst) {
  RecentRemovals recent;
  EXPECT_FALSE(recent.Holds(Name(0)));
  for (size_t i = 0; i < RecentRemovals::kKept; ++i) recent.Record({Name(i)});
  recent.Record({Name(0)});  // removed again after being added back: the newest now
  recent.Record({Name(RecentRemovals::kKept), Name(RecentRemovals::kKept + 1)});
  struct Case {
    size_t name;
    bool held;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{3, true},
                        Case{RecentRemovals::kKept + 1, true}}) {
    EXPECT_EQ(recent.Holds(Name(c.name)), c.held) << c.name;
  }
}

}  // namespace
}  // namespace duplane
