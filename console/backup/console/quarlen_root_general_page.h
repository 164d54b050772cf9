#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of the backup root (page 4011): its caption and the item's name for now.
class QuarlenRootGeneralPage : public CaptionPage {
 public:
  static constexpr int kPageId = 4011;
  QuarlenRootGeneralPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_CAPTION") {}
};
