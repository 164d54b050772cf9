#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a backup server's storage pools (page 3382): its caption and the item's name for now.
class StoragePoolsPage : public CaptionPage {
 public:
  static constexpr int kPageId = 3382;
  StoragePoolsPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_STORAGE_POOLS_LIST_CAPTION") {}
};
