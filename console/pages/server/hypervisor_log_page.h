#pragma once

#include "console/controller/console_views.h"
#include "console/shell/panes/caption_page.h"

// The details view's log page of a hypervisor (mode 0) or of a backup server (mode 1), page
// 1146 like the server log page. It receives the server's notifications.
class HypervisorLogPage : public CaptionPage, public IConsoleNotificationView {
 public:
  static constexpr int kPageId = 1146;
  static constexpr int kHypervisorMode = 0;
  static constexpr int kBackupServerMode = 1;
  HypervisorLogPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HYPERVISOR_LOG_PAGE_CAPTION") {}
};
