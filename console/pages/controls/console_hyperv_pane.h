#pragma once

#include <string>

#include "console/pages/controls/markup_static.h"
#include "console/services/localization/localizable.h"
#include "console/shell/panes/console_page_control.h"
#include "foundation/memory/shared_ptr.h"

class SnapinItem;
class VolumeInfo;

// The properties of a Hyper-V server that the backup product knows: host name, manufacturer,
// processors, memory usage and one usage bar per local disk, built from the hypervisor behind
// a tree item each time the item is set (it does not refresh itself). Every name from the
// server is escaped before it enters the markup. UI thread; owned by the control that places it.
class ConsoleHyperVPane : public MarkupStatic, public ILocalizable, public IConsolePageControl {
 public:
  // Width of a full disk's bar, in pixels.
  static constexpr int kDiskBarWidth = 200;

  ConsoleHyperVPane() = default;
  ~ConsoleHyperVPane() override { Destroy(); }

  // Keeps `item` and renders.
  void SetServerItem(const SharedPtr<SnapinItem>& item);
  // Rebuilds the markup from the item's hypervisor; without an item or a hypervisor the pane
  // keeps what it showed.
  void Render() override;
  // The texts are translated at each Render: nothing to do.
  void Localize() override {}

  // The filled width of a disk's bar: free ÷ total of kDiskBarWidth, truncated; 0 for a disk
  // whose total size is 0, and the whole width when more is free than the total.
  static int DiskBarWidth(const VolumeInfo& volume);

 private:
  SharedPtr<SnapinItem> item_;
};
