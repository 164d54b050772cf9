#pragma once

// Lookups shared by the controls that hold lists of text items (combo box, list box).

#include <functional>

namespace ui::item_search {

// The first index after `start_after` for which `matches` holds, going round once through the
// `count` items (start_after -1: from the first); -1 when none does.
int FindAfter(int count, int start_after, const std::function<bool(int)>& matches);

// Where a new item goes in a list kept sorted: after every item for which `sorts_not_after`
// holds (the items that sort before the new one or equal to it).
int SortedPosition(int count, const std::function<bool(int)>& sorts_not_after);

}  // namespace ui::item_search
