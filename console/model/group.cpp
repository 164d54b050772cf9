#include "console/model/group.h"

#include <atomic>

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
