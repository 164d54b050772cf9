#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of the servers of a server group (page 3371): its caption and the item's name for now.
class HostsListPage : public CaptionPage {
 public:
  static constexpr int kPageId = 3371;
  HostsListPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOSTS_LIST_CAPTION") {}
};
