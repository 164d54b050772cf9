#include "platform/ui/controls/header_look.h"

#include <QHeaderView>

namespace ui {
namespace {

// The looks as style sheets of the header alone, so that the rows below keep the kit's style;
// the header's own background carries the band on past the last column.
const char* SheetOf(HeaderStyle style) {
  switch (style) {
    case HeaderStyle::kFlat:
      return "";
    case HeaderStyle::kExplorer:
      return "QHeaderView { background: #FFFFFF; }"
             "QHeaderView::section { background: #FFFFFF; color: #1E1E1E; border: none;"
             " border-right: 1px solid #E5E5E5; border-bottom: 1px solid #E5E5E5; padding: 2px 6px; }"
             "QHeaderView::section:hover { background: #D9EBF9; }"
             "QHeaderView::section:pressed { background: #BCDCF4; }";
    case HeaderStyle::kThemed:
      return "QHeaderView { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F7FAFF, stop:1 #C4DAF7); }"
             "QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
             " stop:0 #F7FAFF, stop:1 #C4DAF7); color: #15428B; border: none;"
             " border-right: 1px solid #9EBBE4; border-bottom: 2px solid #6593CF; padding: 2px 6px; }"
             "QHeaderView::section:hover { background: #FFE7A2; }"
             "QHeaderView::section:pressed { background: #FFC46B; }";
  }
  return "";
}

}  // namespace

void ApplyHeaderStyle(QHeaderView& header, HeaderStyle style) {
  header.setStyleSheet(QString::fromLatin1(SheetOf(style)));
  header.viewport()->update();
}

}  // namespace ui
