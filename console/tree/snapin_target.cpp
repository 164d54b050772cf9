#include "console/tree/snapin_target.h"

#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/tree/console_refresh.h"
#include "console/tree/snapin_connections.h"
#include "console/tree/snapins_storage.h"
#include "platform/ui/images/image.h"

namespace {

// The device state kinds that mark a device in trouble, and the first of a plug-in's own three.
constexpr int kErrorKinds[] = {2, 3, 4, 9};
constexpr int kFirstPluginStateKind = 6;

}  // namespace

int TargetIconState(const Target* target) {
  if (target == nullptr || target->GetDevices().Get() == nullptr) return 0;
  int state = 0;
  for (const SharedPtr<Device>& device : *target->GetDevices()) {
    if (device.Get() == nullptr) continue;
    if (!device->HasDeviceType() || device->GetState() != 0) return 1;
    const int kind = device->GetStateKind();
    for (int error : kErrorKinds) {
      if (kind == error) return 1;
    }
    if (kind >= kFirstPluginStateKind && kind < kFirstPluginStateKind + 3) {
      state = kind - kFirstPluginStateKind + 2;
    }
  }
  return state;
}

SnapinTarget::SnapinTarget(SharedPtr<Connection> connection, SharedPtr<Target> target)
    : SnapinItem(kTarget, std::move(connection), std::move(target), {}) {
  SetOption(0, true);
}

std::string SnapinTarget::GetDisplayName() const {
  if (GetTarget().Get() == nullptr) return {};
  return GetTarget()->GetAlias().empty() ? GetTarget()->GetName() : GetTarget()->GetAlias();
}

int SnapinTarget::GetTreeImage(ui::Image& icon) const {
  icon = ui::Image();
  return kTreeIcons[TargetIconState(GetTarget().Get())];
}

int SnapinTarget::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  if (GetConnection().Get() != nullptr && GetTarget().Get() != nullptr &&
      GetTarget()->GetDevices().Get() != nullptr) {
    for (const SharedPtr<Device>& device : *GetTarget()->GetDevices()) {
      if (device.Get() != nullptr) {
        children.push_back(GetSnapinsStorage().CreateDeviceItem(GetConnection(), device));
      }
    }
  }
  return static_cast<int>(children.size());
}

bool SnapinTarget::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && other->GetHostID().IsEqual(GetHostID()) && GetTarget().Get() != nullptr &&
         GetTarget()->IsSameTarget(other->GetTarget());
}

bool SnapinTarget::IsExist() const {
  return GetConnection().Get() != nullptr && GetConnectionsStorage().IsConnectionExist(GetHostID()) &&
         GetTarget().Get() != nullptr && GetConnection()->FindTarget(GetTarget()->GetName()).Get() != nullptr;
}

bool SnapinTarget::HasToolTip() const {
  std::vector<SharedPtr<SnapinItem>> children;
  return GetChildren(children, 1) > 0 && children.front()->HasToolTip();
}

void SnapinTarget::FillToolTip(ui::TipWindow& tip) const {
  std::vector<SharedPtr<SnapinItem>> children;
  if (GetChildren(children, 1) > 0) children.front()->FillToolTip(tip);
}

SnapinTargetsGroup::SnapinTargetsGroup(SharedPtr<Group> group, SharedPtr<Connection> connection)
    : SnapinItem(kTargetGroup, std::move(connection), {}, std::move(group)) {}

std::string SnapinTargetsGroup::GetDisplayName() const {
  return GetGroup().Get() != nullptr ? GroupCaption(*GetGroup()) : std::string();
}

int SnapinTargetsGroup::GetTreeImage(ui::Image& icon) const {
  icon = ui::Image();
  return kTreeIcon;
}

int SnapinTargetsGroup::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  if (GetConnection().Get() == nullptr) return static_cast<int>(children.size());
  for (const SharedPtr<Target>& target :
       GetConnectionsGroupsManager().GetGroupTargets(GetHostID().GetValueText(), GetGroup())) {
    children.push_back(GetSnapinsStorage().CreateTargetItem(GetConnection(), target));
  }
  return static_cast<int>(children.size());
}

bool SnapinTargetsGroup::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && GetGroup().Get() != nullptr && other->GetGroup().Get() != nullptr &&
         GetGroup()->IsEqual(*other->GetGroup());
}

void SnapinTarget::OnSnapinCommand(int command, const ConsoleRefreshResult& result) {
  if (command == ConsoleRefreshResult::kCommand && GetConnection().Get() != nullptr) {
    ApplyConsoleRefreshResult(*GetConnection(), result);
  }
}
