#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a server's CHAP permissions (page 1150): its caption and the item's name for now.
class TargetsAuthenticationPage : public CaptionPage {
 public:
  static constexpr int kPageId = 1150;
  TargetsAuthenticationPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_TARGETS_AUTH_CAPTION") {}
};
