#pragma once

// Panes whose content scrolls. A new markup text builds a new tree, which starts at its top: the
// panes that render again while the user looks at them (a value updated, a choice clicked, a
// resize) keep the place the user scrolled to.

#include <string_view>

class MarkupStatic;
namespace ui::markup {
class ScrollViewer;
}

// The first scroll viewer of the pane's tree (depth first), laid out in the pane's window; null
// when the tree has none.
ui::markup::ScrollViewer* LaidOutScrollViewer(MarkupStatic& pane);

// SetMarkupText, the new tree scrolled to where the old one was (as far as its content reaches).
void SetMarkupKeepingScrollPlace(MarkupStatic& pane, std::string_view markup);
