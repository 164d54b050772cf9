#pragma once

#include <cstdint>
#include <map>

#include "platform/ui/controls/list_view.h"
#include "platform/ui/images/image.h"
#include "platform/ui/images/image_manager.h"

// The base of the console's report lists (targets, storage pools, hypervisors, virtual hosts):
// a report list with a border, full-row selection and an always-shown selection, a 16 x 16
// icon list whose icons are added on first use and found again by their picture or their
// resource number, and the column header of the view options. A header click keeps the rows'
// order. UI thread.
class CListViewEx : public ui::ListView {
 public:
  // The index that shows no image.
  static constexpr int kNoIcon = 9999;
  static constexpr int kIconSize = 16;

  CListViewEx() = default;
  ~CListViewEx() override;

  bool Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style = 0);

  // The icon's index in the icon list, added on its first use; kNoIcon for a null picture.
  int GetIconIndex(const ui::Image& icon);
  // The index of the program's icon `resource_id`, loaded at its own size on first use;
  // kNoIcon when there is no such icon (nothing is added then).
  int GetIconIndexById(uint32_t resource_id);
  // How many icons the list holds.
  int IconCount() const { return static_cast<int>(icons_.Count()); }
  // Whether the header keeps the kit's flat look (the view option for flat columns).
  bool HasFlatHeader() const { return flat_header_; }

 private:
  int Append(const ui::Image& icon);

  ui::ImageManager icons_;
  std::map<uint32_t, int> by_resource_;
  std::map<const void*, int> by_picture_;
  bool flat_header_ = true;
};
