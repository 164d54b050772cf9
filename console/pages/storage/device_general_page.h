#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a device's general page (page 33918): its caption and the item's name for now.
class DeviceGeneralPage : public CaptionPage {
 public:
  static constexpr int kPageId = 33918;
  DeviceGeneralPage() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION") {}
};
