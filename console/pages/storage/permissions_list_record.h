#pragma once

#include <string>

#include "console/pages/storage/target_list_record.h"
#include "foundation/memory/shared_ptr.h"

class Permission;

// A permission's row of a target's CHAP panel: icon 265, the CHAP local name, the peer name (or
// "Not specified" in grey italics), and the links "Edit Permission" (tag "5000:" and the
// permission's id) and "Delete Permission" (tag "6000:" and the id). No secret is shown.
class PermissionsListRecord : public TargetListRecord {
 public:
  static constexpr int kEditTag = 5000;
  static constexpr int kDeleteTag = 6000;

  // `number` is kept for the page (the panel passes -1).
  PermissionsListRecord(const SharedPtr<Permission>& permission, int number);
  std::string RowMarkup(bool linksShown) const override;
  SharedPtr<Permission> GetPermission() const { return permission_; }
  int number() const { return number_; }

 private:
  SharedPtr<Permission> permission_;
  int number_;
};
