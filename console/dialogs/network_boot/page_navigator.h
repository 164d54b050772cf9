#pragma once

// A list of links to the pages of a property sheet, one per registered page in the sheet's
// order, each showing the page's title; a click activates that page and makes its link bold
// (links made bold earlier stay bold). The sheet is not owned and must outlive the navigator.
// UI thread.

#include <map>

#include "console/pages/controls/markup_static.h"

namespace ui {
class PropertyPage;
class PropertySheet;
}  // namespace ui
namespace ui::markup {
struct EventArgs;
}

class CPageNavigator : public MarkupStatic {
 public:
  explicit CPageNavigator(ui::PropertySheet& sheet);
  ~CPageNavigator() override { Destroy(); }

  // Files the page under its index in the sheet (-1 for a page the sheet does not hold); an
  // index already filed keeps its first page.
  void RegisterPage(ui::PropertyPage* page);
  // Creates the window at `rect` of `parent` and its links; false when the window cannot be made.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect);
  void HighlightLink(int pageIndex);
  const std::map<int, ui::PropertyPage*>& pages() const { return pages_; }

 private:
  void OnLinkClicked(ui::markup::Element& sender, ui::markup::EventArgs& args);

  std::map<int, ui::PropertyPage*> pages_;
  ui::PropertySheet& sheet_;
};
