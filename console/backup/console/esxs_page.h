#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of the ESX servers (page 4033): its caption and the item's name for now.
class ESXsPage : public CaptionPage {
 public:
  static constexpr int kPageId = 4033;
  ESXsPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_ESX_SERVERS_LIST_CAPTION") {}
};
