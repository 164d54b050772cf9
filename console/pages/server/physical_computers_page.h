#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a backup server's physical machines (page 3388): its caption and the item's name for now.
class PhysicalComputersPage : public CaptionPage {
 public:
  static constexpr int kPageId = 3388;
  PhysicalComputersPage() : CaptionPage(kPageId, "Stub") {}
};
