#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a server's access rights (page 1152): its caption and the item's name for now.
class TargetsAccessRightsPage : public CaptionPage {
 public:
  static constexpr int kPageId = 1152;
  TargetsAccessRightsPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_TARGETS_ACL_CAPTION") {}
};
