#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of the archives list and a storage pool (page 3407): its caption and the item's name for now.
class ArchivesRootPage : public CaptionPage {
 public:
  static constexpr int kPageId = 3407;
  ArchivesRootPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_MACHINE_VIEW_ARCHIVES_CAPTION") {}
};
