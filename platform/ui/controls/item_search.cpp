/*
 * Index arithmetic for text lookups; the caller's predicate reads the items, so no widget is
 * touched.
 */
#include "platform/ui/controls/item_search.h"

namespace ui::item_search {

int FindAfter(int count, int start_after, const std::function<bool(int)>& matches) {
  if (count <= 0) return -1;
  // With 5 items and start_after 3 the order is 4, 0, 1, 2, 3.
  const int first = start_after < 0 || start_after >= count ? 0 : start_after + 1;
  for (int step = 0; step < count; ++step) {
    const int index = (first + step) % count;
    if (matches(index)) return index;
  }
  return -1;
}

int SortedPosition(int count, const std::function<bool(int)>& sorts_not_after) {
  int index = 0;
  while (index < count && sorts_not_after(index)) ++index;
  return index;
}

}  // namespace ui::item_search
