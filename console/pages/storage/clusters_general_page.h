#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of the clusters container (page 4082): its caption and the item's name for now.
class ClustersGeneralPage : public CaptionPage {
 public:
  static constexpr int kPageId = 4082;
  ClustersGeneralPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_CLUSTERS_GENERAL_CAPTION") {}
};
