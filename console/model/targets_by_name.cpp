/*
 * Indexes targets under lower-cased names; the constructor and Find must fold alike, so that
 * "Disk1" and "DISK1" share a key, and emplace leaves an earlier entry in place.
 */
#include "console/model/targets_by_name.h"

#include "foundation/values/text_compare.h"

TargetsByName::TargetsByName(const std::vector<SharedPtr<Target>>& targets) {
  byName_.reserve(targets.size());
  for (const SharedPtr<Target>& target : targets) {
    if (target.Get() != nullptr) byName_.emplace(LowerCaseAscii(target->GetName()), target);
  }
}

SharedPtr<Target> TargetsByName::Find(std::string_view name) const {
  const auto found = byName_.find(LowerCaseAscii(name));
  return found != byName_.end() ? found->second : SharedPtr<Target>();
}
