#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a server's performance figures (page 33626), made with mode 0 for
// a server.
class HostPerformancePage : public CaptionPage {
 public:
  static constexpr int kPageId = 33626;
  HostPerformancePage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_CAPTION") {}
};
