#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of the Xen servers (page 4034): its caption and the item's name for now.
class XENGeneralPage : public CaptionPage {
 public:
  static constexpr int kPageId = 4034;
  XENGeneralPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_XEN_GENERAL_CAPTION") {}
};
