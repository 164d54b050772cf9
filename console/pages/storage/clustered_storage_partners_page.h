#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a clustered storage's servers (page 4087): its caption and the item's name for now.
class ClusteredStoragePartnersPage : public CaptionPage {
 public:
  static constexpr int kPageId = 4087;
  ClusteredStoragePartnersPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_PARTNERS_CAPTION") {}
};
