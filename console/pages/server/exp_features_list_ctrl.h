#pragma once

#include "console/shell/panes/console_properties_pane.h"
#include "foundation/memory/shared_ptr.h"

class SnapinItem;

// The experimental-features pane of a server's configuration page: a status group whose title
// link switches the server to its release modules (kSwitchToRelease) or, while its first
// feature reads exactly "no", to its experimental ones (kSwitchToExperimental), and a row per
// feature with its module and status as the server gave them. UI thread; the page owns it.
class ExpFeaturesListCtrl : public ConsolePropertiesPane {
 public:
  static constexpr unsigned kSwitchToExperimental = 30;
  static constexpr unsigned kSwitchToRelease = 31;

  // Refills the pane from the features the connection of `serverItem`'s server keeps; a server
  // the store does not hold leaves the pane as it was.
  void Fill(const SharedPtr<SnapinItem>& serverItem);
};
