#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of the backup servers list (page 4080): its caption and the item's name for now.
class BackupInfrastructureGeneralPage : public CaptionPage {
 public:
  static constexpr int kPageId = 4080;
  BackupInfrastructureGeneralPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_CAPTION") {}
};
