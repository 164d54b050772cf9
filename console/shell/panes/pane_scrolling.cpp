/*
 * Carries the scroll offset of a pane over a change of its markup. Both the old and the new tree
 * are laid out before their viewer is used, since offsets mean something only against a known
 * content height.
 */
#include "console/shell/panes/pane_scrolling.h"

#include "console/pages/controls/markup_static.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/scroll_viewer.h"

namespace {

ui::markup::ScrollViewer* FirstScrollViewer(ui::markup::Element* element) {
  if (element == nullptr) return nullptr;
  if (auto* viewer = dynamic_cast<ui::markup::ScrollViewer*>(element)) return viewer;
  for (size_t i = 0; i < element->child_count(); ++i) {
    if (ui::markup::ScrollViewer* viewer = FirstScrollViewer(element->child(i))) return viewer;
  }
  return nullptr;
}

}  // namespace

ui::markup::ScrollViewer* LaidOutScrollViewer(MarkupStatic& pane) {
  ui::markup::ScrollViewer* viewer = FirstScrollViewer(pane.GetMarkupElement());
  // A new tree knows the height of its content only once laid out.
  if (viewer != nullptr) {
    const ui::Size client = pane.GetClientSize();
    pane.document().Layout(ui::Rect::FromSize(0, 0, client.width, client.height));
  }
  return viewer;
}

void SetMarkupKeepingScrollPlace(MarkupStatic& pane, std::string_view markup) {
  // The offset is copied before the markup is set, because the old viewer belongs to the tree that
  // is then replaced and must not be used afterwards.
  const ui::markup::ScrollViewer* shown = LaidOutScrollViewer(pane);
  const int offset = shown != nullptr ? shown->offset() : 0;
  pane.SetMarkupText(markup);
  // A new tree already starts at 0, which saves the second layout.
  if (offset == 0) return;
  if (ui::markup::ScrollViewer* viewer = LaidOutScrollViewer(pane)) viewer->ScrollTo(offset);
}
