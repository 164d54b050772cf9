/*
 * A list view that owns its icons and hands out their indexes, storing an icon on first use and
 * answering later requests from two maps, one keyed by picture data and one by resource number.
 */
#include "console/pages/controls/list_view_ex.h"

#include "console/model/configuration_manager.h"
#include "console/services/branding/resource_module.h"
#include "console/services/options/options_view.h"

// Destroyed here, while icons_, which the window was given by address, still exists.
CListViewEx::~CListViewEx() { Destroy(); }

bool CListViewEx::Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style) {
  if (!ui::ListView::Create(parent, id, "", rect, style | ui::cs::kBorder | ui::cs::kFullRowSelect)) return false;
  SetImageList(&icons_, kIconSize);
  flat_header_ = GetConfigurationManager().GetViewOptions().IsColumnStyleFlat();
  // The list views wear the themed header; the flat option leaves the kit's own.
  SetHeaderStyle(flat_header_ ? ui::HeaderStyle::kFlat : ui::HeaderStyle::kThemed);
  return true;
}

int CListViewEx::Append(const ui::Image& icon) {
  // The next index is the current count: with three icons stored, the new one gets 3.
  const int index = static_cast<int>(icons_.Count());
  return icons_.SetIcon(static_cast<uint32_t>(index), icon) ? index : kNoIcon;
}

int CListViewEx::GetIconIndex(const ui::Image& icon) {
  if (icon.IsNull()) return kNoIcon;
  const auto found = by_picture_.find(icon.data());
  if (found != by_picture_.end()) return found->second;
  const int index = Append(icon);
  if (index != kNoIcon) by_picture_[icon.data()] = index;
  return index;
}

int CListViewEx::GetIconIndexById(uint32_t resource_id) {
  const auto found = by_resource_.find(resource_id);
  if (found != by_resource_.end()) return found->second;
  const ui::Image icon = LoadAppIcon(resource_id, 0, 0);
  // Neither a missing resource nor a failed append is remembered, so the next call tries again.
  if (icon.IsNull()) return kNoIcon;
  const int index = Append(icon);
  if (index != kNoIcon) by_resource_[resource_id] = index;
  return index;
}
