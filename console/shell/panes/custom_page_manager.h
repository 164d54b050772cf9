#pragma once

// The host of every details-view page: a window base class joined with the translation and
// page interfaces. Destroying a page's window never deletes the page: the details view owns its
// pages through SharedPtr and reaches them after their windows have gone.

#include "console/services/localization/localizable.h"
#include "console/shell/panes/console_snap_in_view.h"

template <class WindowBase>
class CustomPageManager : public WindowBase, public ILocalizable, public IConsoleSnapInView {
 public:
  ~CustomPageManager() override { WindowBase::Destroy(); }

 protected:
  // The end of the window leaves the object to its owners.
  void OnFinalMessage() final {}
};
