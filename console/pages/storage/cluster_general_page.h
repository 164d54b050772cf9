#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a cluster (page 4083): its caption and the item's name for now.
class ClusterGeneralPage : public CaptionPage {
 public:
  static constexpr int kPageId = 4083;
  ClusterGeneralPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_CLUSTER_GENERAL_CAPTION") {}
};
