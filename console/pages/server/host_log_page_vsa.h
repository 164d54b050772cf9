#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's log page of a server that is an appliance (page 2249). Its tab shows only
// while the item's server has an appliance model, so that a server shows one of the two log
// pages.
class HostLogPageVSA : public CaptionPage {
 public:
  static constexpr int kPageId = 2249;
  HostLogPageVSA() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_LOG_VSA_CAPTION") {}
  bool IsPageHidden() const override;
};
