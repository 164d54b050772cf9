#include "console/tree/snapin_item.h"

#include <utility>

#include "console/model/connection.h"
#include "console/model/group.h"
#include "console/model/target.h"

SnapinItem::SnapinItem(int kind, SharedPtr<Connection> connection, SharedPtr<Target> target,
                       SharedPtr<Group> group)
    : kind_(kind),
      connection_(std::move(connection)),
      target_(std::move(target)),
      group_(std::move(group)) {}

SnapinItem::~SnapinItem() = default;

HostID SnapinItem::GetHostID() const {
  return connection_.Get() != nullptr ? connection_->GetHostID() : HostID();
}
