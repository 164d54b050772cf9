#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "console/model/target.h"
#include "foundation/memory/shared_ptr.h"

// The targets of one list by name, ASCII letters compared without regard to case, the first of
// equal names kept: a lookup in constant time where a walk of the list for each of its targets
// (the tree's rows, a device list linked to its targets) would take time quadratic in the
// targets. A plain value of one list; any thread once made.
class TargetsByName {
 public:
  explicit TargetsByName(const std::vector<SharedPtr<Target>>& targets);

  // The first target of the list named `name`, or an empty reference.
  SharedPtr<Target> Find(std::string_view name) const;

 private:
  std::unordered_map<std::string, SharedPtr<Target>> byName_;
};
