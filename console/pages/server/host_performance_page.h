#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a server's performance figures (page 33626), made with its mode
// (0 for a server).
class HostPerformancePage : public CaptionPage {
 public:
  static constexpr int kPageId = 33626;
  HostPerformancePage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_CAPTION") {}
  bool Create(ui::Window* parent, int mode) {
    mode_ = mode;
    return CaptionPage::Create(parent);
  }
  int mode() const { return mode_; }

 private:
  int mode_ = 0;
};
