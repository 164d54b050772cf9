#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a hypervisor's virtual machines (page 3390): its caption and the item's name for now. It needs at least 300 by 300 pixels.
class VirtualHostsListPage : public CaptionPage {
 public:
  static constexpr int kPageId = 3390;
  VirtualHostsListPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_VIRTUAL_HOSTS_LIST_CAPTION", ui::Size{300, 300}) {}
};
