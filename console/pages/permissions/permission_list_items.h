#pragma once

#include <vector>

#include "console/pages/permissions/target_list_panel.h"

class Permission;

// The CHAP permissions panel of one target: the count of every permission the target holds,
// an "Add Permission" link (tag 4000), and a row for each permission of that target itself
// (a server-wide one gets none). UI thread; its host owns it.
class PermissionListItems : public TargetListPanel {
 public:
  static constexpr int kAddPermissionTag = 4000;
  static constexpr int kMinimumWidth = 827;
  static constexpr int kSeparatorWidth = 752;

  // Clicks on the header's links (the "Add Permission" link); a null handler is ignored.
  void SetHeaderClickHandler(ui::markup::EventHandler handler);
  // Collapses or expands, then rebuilds.
  void SetExpanded(bool expanded);
  // The permissions of the selected rows, in order.
  SharedPtr<std::vector<SharedPtr<Permission>>> GetSelectedPermissions() const;

 protected:
  int MinimumWidth() const override { return kMinimumWidth; }
  int CaptionIcon() const override { return 33950; }
  const char* CaptionKey() const override { return "IDS_CONSOLE_PAGE_TARGET_AUTHENTICATION_CAPTION"; }
  const char* EmptyListKey() const override { return "IDS_TARGET_PANE_PERMISSIONS_LIST_NOTEMS_TO_SHOW"; }
  const char* KindWord() const override { return "permission"; }
  std::string ColumnCaption() const override { return "Name"; }
  std::size_t EntryCount() const override;
  std::string CaptionExtras() const override;
  std::string ExpandedHeader(int width) const override;
  void FillRows() override;
};
