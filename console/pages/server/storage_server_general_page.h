#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a backup server's general page (page 1249): its caption and the item's name for now.
class StorageServerGeneralPage : public CaptionPage {
 public:
  static constexpr int kPageId = 1249;
  StorageServerGeneralPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_CAPTION") {}
};
