#include "console/tree/snapins_storage.h"

#include "console/tree/snapin_connections.h"
#include "console/tree/snapin_device.h"
#include "console/tree/snapin_host.h"
#include "console/tree/snapin_target.h"

namespace {

// Every item is translated before anybody reads its texts.
SharedPtr<SnapinItem> Localized(SnapinItem* item) {
  SharedPtr<SnapinItem> shared(item);
  shared->Localize(0);
  return shared;
}

}  // namespace

SharedPtr<SnapinItem> SnapinsStorage::CreateConnectionsItem() const {
  return Localized(new SnapinConnections());
}

SharedPtr<SnapinItem> SnapinsStorage::CreateHostGroupItem(const SharedPtr<Group>& group) const {
  return Localized(new SnapinHostGroup(group));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateHostItem(const SharedPtr<Connection>& connection,
                                                     int parentKind) const {
  return Localized(new SnapinHost(connection, parentKind));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateTargetsGroupItem(
    const SharedPtr<Group>& group, const SharedPtr<Connection>& connection) const {
  return Localized(new SnapinTargetsGroup(group, connection));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateTargetItem(const SharedPtr<Connection>& connection,
                                                       const SharedPtr<Target>& target) const {
  return Localized(new SnapinTarget(connection, target));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateDeviceItem(const SharedPtr<Connection>& connection,
                                                       const SharedPtr<Device>& device) const {
  return Localized(new SnapinDevice(connection, device));
}

SnapinsStorage& GetSnapinsStorage() {
  static SnapinsStorage storage;
  return storage;
}
