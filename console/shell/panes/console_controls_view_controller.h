#pragma once

#include "foundation/memory/shared_ptr.h"

class SnapinItem;

// What a page's lists tell the page about themselves: an event code and the item it concerns.
// Code 1: the list's selection changed (the item is the first selected row's, or empty). UI
// thread.
class IConsoleControlsViewController {
 public:
  static constexpr int kSelectionChanged = 1;

  virtual ~IConsoleControlsViewController() = default;
  virtual void OnControlEvent(int code, const SharedPtr<SnapinItem>& item) = 0;
};
