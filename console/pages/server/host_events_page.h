#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a server's events (page 1247): its caption and the item's name for now.
class HostEventsPage : public CaptionPage {
 public:
  static constexpr int kPageId = 1247;
  HostEventsPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_EVENTS_CAPTION") {}
};
