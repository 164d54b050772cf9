#pragma once

#include "console/controller/console_views.h"
#include "console/shell/panes/caption_page.h"

// The details view's page of a server's log files (page 1146). Its tab shows only while the
// item's server is connected. It receives the server's notifications.
class HostLogPage : public CaptionPage, public IConsoleNotificationView {
 public:
  static constexpr int kPageId = 1146;
  HostLogPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_LOG_CAPTION") {}
  bool IsPageHidden() const override;
};
