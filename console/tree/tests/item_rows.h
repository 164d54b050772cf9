#pragma once

// How the tree items' tests read a row: its kind, caption and icons in one text.
#include <string>

#include "console/controller/snapin_item.h"
#include "platform/ui/images/image.h"

namespace tree_testing {

// "kind caption, list icon, tree icon"; the caption is the display name and the common field
// alike, or both are named when they differ.
inline std::string RowOf(const SnapinItem& item) {
  ui::Image icon;
  std::string caption = item.GetDisplayName();
  if (item.GetFieldValue("NAME_COMMON") != caption) caption.append(" / ").append(item.GetFieldValue("NAME_COMMON"));
  const int listIcon = item.GetImage(icon);
  const int treeIcon = item.GetTreeImage(icon);
  return std::to_string(item.GetKind()) + " " + caption + ", " + std::to_string(listIcon) + ", " +
         std::to_string(treeIcon);
}

}  // namespace tree_testing
