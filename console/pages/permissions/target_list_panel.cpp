/*
 * Builds the header as one markup string, lets the subclass fill the rows, and keeps both in step
 * with the window's width and the collapsed flag. After Create and SetTarget, Rebuild writes the
 * header and refills the list. LayoutChildren places both by their measured content, so it belongs
 * after a Rebuild, as in OnSize. A click on the header's image flips the flag and rebuilds without
 * a new layout.
 */
#include "console/pages/permissions/target_list_panel.h"

#include <algorithm>

#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr int kExpandedImage = 33938;
constexpr int kCollapsedImage = 33937;
constexpr int kHeaderGap = 5;
// A row holds one line of 14-point text and its links' icons.
constexpr int kRowHeight = 25;

}  // namespace

TargetListPanel::TargetListPanel() = default;

// The window is destroyed here, while the header, list and images still exist; the base destructor
// runs only after these members are gone.
TargetListPanel::~TargetListPanel() { Destroy(); }

bool TargetListPanel::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!ui::Window::Create(parent, id, "TargetListPanel", "", rect, ui::style::kVisible)) return false;
  if (!header_.Create(this, kHeaderId, ui::Rect{})) return false;
  // The name must match the one HeaderMarkup writes into the image's MouseLeftButtonDown. An
  // element with another tag only causes a rebuild.
  header_.context().SetNamedHandler("OnDrawInitiatorPanel", [this](ui::markup::Element& sender, ui::markup::EventArgs&) {
    if (sender.tag() == std::to_string(kToggleTag)) collapsed_ = !collapsed_;
    Rebuild();
  });
  if (!list_.Create(this, kListId, ui::Rect{})) return false;
  // KindWord and the other virtual methods are asked here because the constructor could not yet
  // reach the subclass's versions.
  list_.SetKind(KindWord());
  list_.SetImageManager(&images_);
  ui::ReportColumn column;
  column.caption = ColumnCaption();
  // Only a starting width: LayoutChildren replaces it with the list's client width.
  column.width = 200;
  list_.AddColumn(column);
  list_.ShowHeader(false);
  list_.SetRowHeight(kRowHeight);
  Localize();
  return true;
}

void TargetListPanel::SetListClickHandler(ui::markup::EventHandler handler) {
  if (handler) list_.markup_context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick, std::move(handler));
}

std::string TargetListPanel::HeaderMarkup(int width) const {
  // A narrow panel still gets markup of the minimum width: 600 pixels with a minimum of 827 give
  // columns of 795 and 32.
  const int shown = std::max(width, MinimumWidth());
  const std::string font = ui::markup::EscapeText(GetConfigurationManager().GetViewOptions().GetFontName());
  std::string markup = FormatText("<StackPanel TextBlock.FontFamily='%s'>", font.c_str());
  markup += "<Grid><Grid.ColumnDefinitions>";
  markup += FormatText("<ColumnDefinition Width='%i' /><ColumnDefinition Width='%i' />", shown - 32, 32);
  markup += "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='Auto' /></Grid.RowDefinitions>";
  markup += "<Border Grid.Column='0'><TextBlock >";
  markup += FormatText(
      "<Image Margin='0, 0, 0, 4' Source='res://#%i'></Image><TextBlock FontSize='20' Margin='10, 0, 0, 0'>%s "
      "<TextBlock Margin='0, 0, 0, -2' FontSize='16' Foreground='#a1a1a1'>(%zu)</TextBlock></TextBlock>",
      CaptionIcon(), ui::markup::EscapeText(GetLocalizationManager().GetText(CaptionKey())).c_str(), EntryCount());
  markup += CaptionExtras();
  markup += "</TextBlock></Border><Border Margin='0, 15, 0, -5' Grid.Column='1'>";
  markup += FormatText("<Image MouseLeftButtonDown='OnDrawInitiatorPanel' Cursor='Hand' Tag='%i' Source='res://#%u'></Image>",
                       kToggleTag, collapsed_ ? kCollapsedImage : kExpandedImage);
  markup += "</Border></Grid>";
  if (!collapsed_) markup += ExpandedHeader(shown);
  markup += "</StackPanel>";
  return markup;
}

void TargetListPanel::Rebuild() {
  if (target_.Get() == nullptr || !IsCreated()) return;
  header_.SetMarkupText(HeaderMarkup(GetClientSize().width));
  // Collapsed, the rows stay as they were and only hide.
  list_.Show(!collapsed_);
  if (collapsed_) return;
  // FillRows only adds rows, so without this each rebuild would repeat the earlier ones.
  list_.records().RemoveAll();
  FillRows();
  list_.Populate();
}

// Must add up as LayoutChildren places things. A header content of 60 and a list content of 100
// give 170: the list starts at 60 + 5 + 5 = 70 and ends at 170.
int TargetListPanel::GetDesiredHeight() {
  return header_.MeasureContent(MarkupStatic::kUnlimited, MarkupStatic::kUnlimited).height + kHeaderGap +
         list_.GetContentHeight() + kHeaderGap;
}

void TargetListPanel::LayoutChildren() {
  const int width = GetClientSize().width;
  const int headerHeight = header_.MeasureContent(MarkupStatic::kUnlimited, MarkupStatic::kUnlimited).height + kHeaderGap;
  header_.Move(ui::Rect::FromSize(0, 0, width, headerHeight));
  // A panel 827 wide gives a list of 752; one narrower than 75 gives 0 instead of a negative
  // width.
  const int listWidth = std::max(0, width - kListInset);
  list_.Move(ui::Rect::FromSize(kRowsLeft, headerHeight + kHeaderGap, listWidth, list_.GetContentHeight()));
  // The one column carries the whole row's markup, across the list's inside.
  list_.SetColumnWidth(0, list_.GetClientSize().width);
}

void TargetListPanel::OnSize(int width, int height) {
  ui::Window::OnSize(width, height);
  // The header's markup depends on the width, and its measured height decides where the list
  // starts, so the rebuild comes first.
  Rebuild();
  LayoutChildren();
}

void TargetListPanel::Localize() { list_.SetNoItemsText(GetLocalizationManager().GetText(EmptyListKey())); }
