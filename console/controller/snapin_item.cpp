/*
 * Supplies the neutral base behaviour of a tree row: it stores the model objects handed to the
 * constructor or the protected setters, and answers lookups from them. Lookups with nothing to
 * return give an empty value, and the column list is fetched from the registry by kind code.
 * Derived kinds override the virtual methods and inherit the rest.
 */
#include "console/controller/snapin_item.h"

#include <utility>

#include "console/backup/model/archive.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/storage_descriptor.h"
#include "console/model/target.h"
#include "platform/ui/images/image.h"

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

bool SnapinItem::GetOption(int key) const {
  // find, unlike operator[], adds no entry for a key that was not set.
  const auto found = options_.find(key);
  return found != options_.end() && found->second;
}

int SnapinItem::GetImage(ui::Image& icon) const {
  icon = ui::Image();
  return -1;
}

SharedPtr<SnapinItemFields> SnapinItem::GetFields() const { return GetSnapinsStorage().GetFields(GetKind()); }

// Reads the stored name directly, so a kind that overrides GetDisplayName does not change this
// answer.
std::string SnapinItem::GetCommonFieldValue(const std::string& key) const {
  return key == "NAME_COMMON" ? name_ : std::string();
}

void SnapinItem::SetDevice(SharedPtr<Device> device) { device_ = std::move(device); }

void SnapinItem::SetCluster(const SharedPtr<Cluster>& cluster) { cluster_ = cluster; }

void SnapinItem::SetStorageDescriptor(const SharedPtr<StorageDescriptor>& storage) { storage_ = storage; }

void SnapinItem::SetLinkedItem(const SharedPtr<SnapinItem>& item) {
  if (item.Get() != nullptr) linkedItem_ = item;
}

int SnapinItem::GetTreeImage(ui::Image& icon) const {
  icon = ui::Image();
  return -1;
}

// Adds nothing and returns the array's whole size: an array that arrives with 3 items gives 3, not
// 0.
int SnapinItem::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  return static_cast<int>(children.size());
}

bool SnapinItem::IsSameKind(const SharedPtr<SnapinItem>& other) const {
  return other.Get() != nullptr && other->GetKind() == GetKind();
}

// Two items whose parent kind was left at 0 count as having the same one.
bool SnapinItem::IsSameParentKind(const SharedPtr<SnapinItem>& other) const {
  return other.Get() != nullptr && other->GetParentKind() == GetParentKind();
}

ui::Image SnapinItem::GetContextMenuIcon(unsigned commandId) const {
  (void)commandId;
  return {};
}
