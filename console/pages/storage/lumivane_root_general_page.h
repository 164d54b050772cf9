#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of the servers root (page 1136): its caption and the item's name for now.
class LumivaneRootGeneralPage : public CaptionPage {
 public:
  static constexpr int kPageId = 1136;
  LumivaneRootGeneralPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_ROOT_GENERAL_CAPTION") {}
};
