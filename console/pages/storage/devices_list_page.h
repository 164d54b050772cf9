#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a server's devices list (page 2250): its caption and the item's name for now.
class DevicesListPage : public CaptionPage {
 public:
  static constexpr int kPageId = 2250;
  DevicesListPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_DEVICES_LIST_CAPTION") {}
};
