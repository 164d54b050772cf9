#pragma once

// A plain page known to the details view by a fixed id and by a title the page sets when it
// is translated; activating it does nothing of its own. UI thread, as every page.

#include <string>
#include <utility>

#include "console/shell/panes/plain_page.h"

template <class WindowBase, int PageId>
class TitledPage : public PlainPage<WindowBase> {
 public:
  static constexpr int kPageId = PageId;

  void OnPageActivate() override {}
  std::string GetPageTitle() const override { return title_; }
  int GetPageId() const override { return kPageId; }

 protected:
  void SetPageTitle(std::string title) { title_ = std::move(title); }

 private:
  std::string title_;
};
