#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a server's configuration (page 1144): its caption and the item's name for now.
class HostConfigurationPage : public CaptionPage {
 public:
  static constexpr int kPageId = 1144;
  HostConfigurationPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_CONFIG_CAPTION") {}
};
