#pragma once

#include "console/shell/panes/console_contex_menu_pane.h"
#include "console/shell/panes/console_header_pane.h"
#include "console/shell/panes/console_properties_pane.h"
#include "console/shell/panes/plain_page.h"
#include "platform/ui/window/scroll_view.h"

// What an item's "General" page is made of: in a scroll view, a header, the item's menu
// commands as task links (the links take the height they need) and a properties pane of rows
// 3 pixels below them. The pages of a server and of a device fill the panes and say how wide
// and high their rows are. UI thread; the details view owns the page.
class GeneralPage : public PlainPage<ui::ScrollView> {
 public:
  static constexpr int kHeaderId = 33921;
  static constexpr int kActionsId = 33920;

  const ConsoleHeaderPane& header() const { return header_; }
  ConsoleContexMenuPane& actions() { return actions_; }
  ConsolePropertiesPane& properties() { return properties_; }

 protected:
  // Creates the page's window (hidden, `pageId` its id, `name` its window name) with the scroll
  // size `scrollSize`, the header in `headerRect`, the links below it and the properties pane
  // (id `propertiesId`, without a border, labels 188 pixels wide) in `propertiesRect`; false
  // when the page's window cannot be made.
  bool CreatePanes(ui::Window* parent, int pageId, const char* name, ui::Size scrollSize, const ui::Rect& headerRect,
                   int propertiesId, const ui::Rect& propertiesRect);
  // The links as high as they need in the page's width (less 40 pixels), the rows below them
  // as `rowsWidth` by `rowsHeight`.
  void PlacePanes(int rowsWidth, int rowsHeight);
  // Places the panes for the page's present width (PlacePanes with the page's own sizes).
  virtual void RecalcLayout() = 0;
  void OnSize(int width, int height) override;
  // The width the links and a page-wide pane take.
  int PaneWidth() const;

  ConsoleHeaderPane header_;
  ConsoleContexMenuPane actions_;
  ConsolePropertiesPane properties_;
};
