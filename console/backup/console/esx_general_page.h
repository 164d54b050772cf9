#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of an ESX server's general page (page 1253): its caption and the item's name for now.
class ESXGeneralPage : public CaptionPage {
 public:
  static constexpr int kPageId = 1253;
  ESXGeneralPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION") {}
};
