#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of the Hyper-V servers of the backup product (page 4009): its caption and the item's name for now. It needs at least 300 by 300 pixels.
class HypervisorsPage : public CaptionPage {
 public:
  static constexpr int kPageId = 4009;
  HypervisorsPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HYPERV_HOSTS_LIST_CAPTION", ui::Size{300, 300}) {}
};
