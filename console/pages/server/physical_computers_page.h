#pragma once

#include "console/shell/panes/stub_text_page.h"

// The details view's page of a backup server's physical machines (page 3388), the only one of
// that item: it has nothing to show yet and paints its placeholder text. Its caption is the
// translation of "Stub", which the built-in language does not carry.
class PhysicalComputersPage : public StubTextPage {
 public:
  static constexpr int kPageId = 3388;
  PhysicalComputersPage() : StubTextPage(kPageId, kPageId, "PhysicalComputersPageClass", "Stub") {}
};
