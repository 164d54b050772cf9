#pragma once

#include "console/shell/panes/stub_text_page.h"

// The details view's page of the Xen servers (page 4034, its window 4021), the only tab of
// that item ("Xen Servers"): it keeps the server of the item shown and paints its placeholder
// text.
class XENGeneralPage : public StubTextPage {
 public:
  static constexpr int kPageId = 4034;
  static constexpr int kWindowId = 4021;
  XENGeneralPage() : StubTextPage(kPageId, kWindowId, "XENGeneralPage", "IDS_CONSOLE_PAGE_XEN_GENERAL_CAPTION") {}
};
