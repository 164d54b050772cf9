/*
 * Keeps a group's target names in two forms: a list in the order of adding, and a count for each
 * lower-cased name that lets ListsTarget answer without walking the list. AddTarget and
 * RemoveTarget must change both together.
 */
#include "console/model/group.h"

#include <atomic>

#include "foundation/values/text_compare.h"

namespace {

// Group::IDGenerator: the next group's id.
std::atomic<unsigned> nextId{Group::kFirstId};

}  // namespace

Group::Group(std::string name, std::string description)
    : name_(std::move(name)),
      description_(std::move(description)),
      id_(std::to_string(nextId.fetch_add(1))),
      targets_(new TargetNames()) {}

void Group::SetNameAndDescription(std::string name, std::string description) {
  name_ = std::move(name);
  description_ = std::move(description);
}

void Group::AddTarget(const std::string& name) {
  targets_->push_back(name);
  ++listed_[LowerCaseAscii(name)];
}

bool Group::RemoveTarget(const std::string& name) {
  for (auto at = targets_->begin(); at != targets_->end(); ++at) {
    if (!EqualsIgnoringCase(*at, name)) continue;
    const auto count = listed_.find(LowerCaseAscii(name));
    // After adding "Disk" and "disk" the count is 2, and one removal leaves the name listed. The
    // entry goes at 0, because ListsTarget asks only whether it exists.
    if (count != listed_.end() && --count->second == 0) listed_.erase(count);
    targets_->erase(at);
    return true;
  }
  return false;
}

bool Group::ListsTarget(const std::string& name) const { return listed_.count(LowerCaseAscii(name)) != 0; }
