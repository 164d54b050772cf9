#include "console/shell/panes/general_page.h"

#include <algorithm>

// The pane of links keeps its item by a shared pointer: the item's type is complete here.
#include "console/controller/snapin_item.h"

namespace {

constexpr ui::Rect kActionsRect{40, 73, 740, 123};
constexpr int kLabelColumnWidth = 188;
// The room the panes keep at the page's right, and the gap above the rows.
constexpr int kRightMargin = 40;
constexpr int kRowsGap = 3;

}  // namespace

bool GeneralPage::CreatePanes(ui::Window* parent, int pageId, const char* name, ui::Size scrollSize,
                              const ui::Rect& headerRect, int propertiesId, const ui::Rect& propertiesRect) {
  if (!ui::Window::Create(parent, pageId, name, name, ui::Rect{0, 0, 0, 0}, 0)) return false;
  SetScrollSizes(scrollSize);
  header_.Create(this, kHeaderId, headerRect);
  actions_.Create(this, kActionsId, kActionsRect);
  properties_.Create(this, propertiesId, propertiesRect);
  properties_.SetLabelColumnWidth(kLabelColumnWidth);
  properties_.SetShowBorder(false);
  return true;
}

int GeneralPage::PaneWidth() const { return std::max(0, GetClientSize().width - kRightMargin); }

void GeneralPage::PlacePanes(int rowsWidth, int rowsHeight) {
  if (!actions_.IsCreated() || !properties_.IsCreated()) return;
  const ui::Rect actions = actions_.GetRect();
  const int width = PaneWidth();
  const int height = actions_.MeasureContent(width, MarkupStatic::kUnlimited).height;
  actions_.Move(ui::Rect{actions.left, actions.top, actions.left + width, actions.top + height});
  const int top = actions.top + height + kRowsGap;
  properties_.Move(ui::Rect{actions.left, top, actions.left + rowsWidth, top + rowsHeight});
}

void GeneralPage::OnSize(int width, int height) {
  ScrollView::OnSize(width, height);
  actions_.Render();
  RecalcLayout();
}
