#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a targets group (page 33957): its caption and the item's name for now.
class TargetsGroupViewPage : public CaptionPage {
 public:
  static constexpr int kPageId = 33957;
  TargetsGroupViewPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION") {}
};
