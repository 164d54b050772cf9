#pragma once

#include "console/shell/panes/caption_page.h"

// The details view's page of a target (page 33925). Its embedded list of the target's parts is
// still to come, so it has no child view.
class TargetViewPageEx : public CaptionPage {
 public:
  static constexpr int kPageId = 33925;
  TargetViewPageEx() : CaptionPage(kPageId, "IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION") {}
};
