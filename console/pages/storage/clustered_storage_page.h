#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a clustered storage (page 4085): its caption and the item's name for now.
class ClusteredStoragePage : public CaptionPage {
 public:
  static constexpr int kPageId = 4085;
  ClusteredStoragePage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_CLUSTER_GENERAL_CAPTION") {}
};
