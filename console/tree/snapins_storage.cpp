#include "console/tree/snapins_storage.h"

#include "console/model/connection.h"
#include "console/model/target.h"
#include "console/tree/snapin_item.h"

namespace {

// A target's row as the controller selects it. Its context menu's commands come with the tree's
// target items; until then the row takes none.
class SnapinTarget : public SnapinItem {
 public:
  SnapinTarget(const SharedPtr<Connection>& connection, const SharedPtr<Target>& target)
      : SnapinItem(kTarget, connection, target, {}) {}
  void OnCommand(unsigned) override {}
};

}  // namespace

SharedPtr<SnapinItem> SnapinsStorage::CreateTargetItem(const SharedPtr<Connection>& connection,
                                                       const SharedPtr<Target>& target) const {
  return SharedPtr<SnapinItem>(new SnapinTarget(connection, target));
}

SnapinsStorage& GetSnapinsStorage() {
  static SnapinsStorage storage;
  return storage;
}
