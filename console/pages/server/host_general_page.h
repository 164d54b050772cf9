#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a server's general page (page 1142): its caption and the item's name for now.
class HostGeneralPage : public CaptionPage {
 public:
  static constexpr int kPageId = 1142;
  HostGeneralPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION") {}
};
