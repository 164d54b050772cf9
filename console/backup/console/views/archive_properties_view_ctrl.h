#pragma once

#include "console/pages/controls/list_view_ex.h"
#include "foundation/memory/shared_ptr.h"

class SnapinItem;

// The properties of one archive as rows of a caption and a value: name, kind, size, created,
// last written, path, machine, its address, system and memory, comment. Empty for no archive.
// UI thread.
class ArchivePropertiesViewCtrl : public CListViewEx {
 public:
  bool Create(ui::Window* parent, int id, const ui::Rect& rect);
  // Shows the archive of `item`; an empty item or one without an archive empties the view.
  void ShowArchive(const SharedPtr<SnapinItem>& item);
  const SharedPtr<SnapinItem>& GetShownItem() const { return item_; }
  // Captions and values again in the current language.
  void Localize();

 private:
  void Fill();

  SharedPtr<SnapinItem> item_;
};
