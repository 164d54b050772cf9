/*
 * Builds a column of links from the registered pages and turns a click into a page change of the
 * sheet. The page index is the thread through it: it keys the map, is written into each link's tag
 * and name, and is read back from the tag on a click. The markup is composed once, in Create, so
 * pages have to be registered before that.
 */
#include "console/dialogs/network_boot/page_navigator.h"

#include <cstdlib>
#include <string>

#include "foundation/text/format_text.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/wizard/property_page.h"
#include "platform/ui/wizard/property_sheet.h"

CPageNavigator::CPageNavigator(ui::PropertySheet& sheet) : sheet_(sheet) {
  context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick,
                       [this](ui::markup::Element& sender, ui::markup::EventArgs& args) { OnLinkClicked(sender, args); });
}

void CPageNavigator::RegisterPage(ui::PropertyPage* page) {
  if (page == nullptr) return;
  pages_.emplace(sheet_.GetPageIndex(page), page);
}

bool CPageNavigator::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!MarkupStatic::Create(parent, id, rect)) return false;
  std::string markup = FormatText(
      "<Border VerticalAlignment='Center' HorizontalAlignment='Center' Padding='4' Background='#F0F0F0' "
      "Width='%d' Height='%d'><StackPanel Background='#F0F0F0'>",
      rect.Width(), rect.Height());
  // The map is sorted by index, which puts the links in the sheet's order.
  for (const auto& [index, page] : pages_) {
    // Page 1 gets the tag 1 and the name link_1. The title is escaped because a character such as
    // '<' would otherwise be read as markup.
    markup.append(FormatText("<TextBlock Margin='2,4,4,2' Tag='%d' Name='link_%d'><Hyperlink Tag='%d' "
                             "Foreground='#000000' TextDecorations='None'>%s</Hyperlink></TextBlock>",
                             index, index, index, ui::markup::EscapeText(page->title()).c_str()));
  }
  markup.append("</StackPanel></Border>");
  SetMarkupText(markup);
  return true;
}

void CPageNavigator::OnLinkClicked(ui::markup::Element& sender, ui::markup::EventArgs& args) {
  // Clicks from other elements stay unhandled.
  if (sender.type_name() != "Hyperlink") return;
  const int index = static_cast<int>(std::strtol(sender.tag().c_str(), nullptr, 10));
  HighlightLink(index);
  sheet_.SetActivePage(index);
  args.handled = true;
}

void CPageNavigator::HighlightLink(int pageIndex) {
  ui::markup::Element* root = GetMarkupElement();
  if (root == nullptr) return;
  if (ui::markup::Element* link = root->FindName(FormatText("link_%d", pageIndex))) link->SetAttribute("FontWeight", "Bold");
}
