#pragma once

#include <string_view>
#include <vector>

#include "console/dialogs/image_browser/browser_records.h"
#include "foundation/memory/shared_ptr.h"

class FilterDescription;

// The browser's records of the last listings: the entries of the last "ListDir" (or "ImageDirs")
// reply in reply order (disks, then folders, then files), the disks' figures parallel to the
// disk entries, and the image folders of the last reply that carried any. Owned by one browser;
// UI thread.
class BrowserListing {
 public:
  // Replaces the entries and the disk figures with those of `xmlBody` (a reply's XML body: one
  // element per record, "Disk", "Dir", "File", "ImageDir", with one "ParamLine" child per line),
  // and the image folders when the body has at least one. `foldersOnly` skips the files;
  // `filter` (may be null) drops the files whose extension it refuses. A body that is not XML or
  // has no root leaves the entries empty. Names, dates and sizes are kept as received: whoever
  // puts them into markup escapes them.
  void Parse(std::string_view xmlBody, bool foldersOnly, const FilterDescription* filter);
  // Empties the entries and the disk figures (the image folders stay).
  void ClearEntries();

  std::vector<SharedPtr<ItemInfo>> items;
  std::vector<DiskDrivesInfo> disks;
  std::vector<RootItemInfo> imageFolders;
};
