#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a backup server's configuration (page 4025): its caption and the item's name for now.
class StorageServerConfigurationPage : public CaptionPage {
 public:
  static constexpr int kPageId = 4025;
  StorageServerConfigurationPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_CONFIG_CAPTION") {}
};
