/*
 * Works out where a notification pop-up stands, how much of its message it shows and the markup it
 * displays, without a window or stored state. PlacePopup lifts a new frame above the open ones,
 * working from bottom-right corners. FitPopupMessage shortens a long text using a measure the
 * caller supplies. Its result is still plain text, since the markup functions escape what they are
 * given; text escaped beforehand would be escaped twice.
 */
#include "console/services/notifications/popup_layout.h"

#include <algorithm>

#include "platform/ui/markup/escape.h"

namespace {

ui::Rect FrameRect(ui::Point corner, ui::Size size) {
  return {corner.x - size.width, corner.y - size.height, corner.x, corner.y};
}

}  // namespace

PopupLook PopupLookOfType(int type) {
  switch (type) {
    case 0: return {33658, "#f35e5e", false};
    case 1: return {33660, "#c3d6ff", false};
    case 2: return {33659, "#c3d6ff", false};
    case 4: return {33658, "#f35e5e", true};
    case 5: return {33660, "#c3d6ff", true};
    case 6: return {33659, "#c3d6ff", true};
    // Type 3 and unknown numbers take the struct's defaults: icon 0, border #c3d6ff, no link.
    default: return {};
  }
}

ui::Point PlacePopup(ui::Point corner, ui::Size size, const std::vector<PopupFrame>& open) {
  // A move can bring the frame onto a pop-up already passed in the list, so the walk repeats until
  // a full pass moves nothing. For corner (1000, 800), size 300 by 100 and an open pop-up of that
  // size at (995, 797), y becomes 697 and the result is (995, 694).
  bool moved = true;
  while (moved) {
    moved = false;
    for (const PopupFrame& other : open) {
      const ui::Rect otherRect = FrameRect(other.corner, other.size);
      if (FrameRect(corner, size).Intersects(otherRect)) {
        corner.y = otherRect.top;
        moved = true;
      }
    }
  }
  return {corner.x - 5, corner.y - 3};
}

std::string FitPopupMessage(const std::string& text, int maxHeight,
                            const std::function<int(const std::string&)>& height) {
  // The size test comes first, so a text over the limit is never measured whole and is always cut.
  if (text.size() <= kLongestPopupMessage && height(text) <= maxHeight) return text;
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  const auto cut = [&](std::size_t length) { return std::string(text, 0, length).append(kEllipsis); };
  const auto isContinuation = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  // The longest fitting length lies in [fits, tooLong): a binary search on character starts.
  std::size_t fits = 0;
  // This end is taken as not fitting without being measured, and length 0 as fitting, so the
  // result can be the ellipsis alone.
  std::size_t tooLong = std::min(text.size(), kLongestPopupMessage);
  while (tooLong - fits > 1) {
    std::size_t middle = fits + (tooLong - fits) / 2;
    while (middle > fits && isContinuation(middle)) --middle;
    // Stepping back to a character start found nothing new; going on would try the same length
    // forever.
    if (middle == fits) break;
    if (height(cut(middle)) <= maxHeight) {
      fits = middle;
    } else {
      tooLong = middle;
    }
  }
  std::size_t length = fits;
  // The search includes the byte at the cut, so a word that ends exactly there is kept. In "Disk
  // is full now", length 10 falls back to 7 and gives "Disk is…", while 12 stays and gives "Disk
  // is full…".
  const std::size_t blank = text.find_last_of(" \t\r\n", length);
  if (blank != std::string::npos && blank > 0 && blank < length) length = blank;
  while (length > 0 && std::string_view(" \t\r\n").find(text[length - 1]) != std::string_view::npos) --length;
  return cut(length);
}

int PopupBoxHeight(int messageHeight, bool optionLink) {
  return messageHeight + 45 + (optionLink ? 10 : 0);
}

std::string PopupMessageMarkup(std::string_view fontName, std::string_view text) {
  return "<TextBlock FontFamily='" + ui::markup::EscapeText(fontName) +
         "' Width='529' TextWrapping='Wrap'>" + ui::markup::EscapeText(text) + "</TextBlock>";
}

std::string PopupContentMarkup(int boxHeight, const PopupLook& look, std::string_view fontName,
                               std::string_view title, std::string_view text) {
  const std::string font = ui::markup::EscapeText(fontName);
  std::string markup;
  // The border colour enters the markup unescaped, so it must stay a plain literal as in
  // PopupLookOfType. No link is written here; its room must already be in boxHeight.
  markup += "<Border Height='" + std::to_string(boxHeight) +
            "' VerticalAlignment='Top' BorderThickness='1' BorderBrush='" + look.borderColor +
            "' Background='#ffffff'>";
  markup += "<StackPanel TextBlock.FontFamily='" + font + "'>";
  markup += "<Grid>";
  markup += "<Grid.ColumnDefinitions>";
  markup += "<ColumnDefinition Width='Auto'/>";
  markup += "<ColumnDefinition Width='Auto'/>";
  markup += "<ColumnDefinition MinWidth='10'/>";
  markup += "</Grid.ColumnDefinitions>";
  markup += "<Grid.RowDefinitions>";
  markup += "<RowDefinition Height='Auto'/>";
  markup += "<RowDefinition/>";
  markup += "</Grid.RowDefinitions>";
  markup += "<StackPanel Grid.Column='0' Grid.Row='0'>";
  markup += "<Image Margin='5,5,0,0' Source ='" + std::to_string(look.icon) + "'/>";
  markup += "</StackPanel>";
  markup += "<StackPanel Grid.Column='1'>";
  markup += "<Grid>";
  markup += "<Grid.ColumnDefinitions>";
  markup += "<ColumnDefinition Width='Auto'/>";
  markup += "</Grid.ColumnDefinitions>";
  markup += "<Grid.RowDefinitions>";
  markup += "<RowDefinition Height='Auto'/> ";
  markup += "<RowDefinition Height='Auto'/>";
  markup += "<RowDefinition /> ";
  markup += "</Grid.RowDefinitions>";
  markup += "<StackPanel Grid.Row='0'>";
  markup += "<TextBlock Margin='5,5,0,0' FontSize='14' >" + ui::markup::EscapeText(title) + "</TextBlock>";
  markup += "</StackPanel>";
  markup += "<StackPanel Grid.Row='1'>";
  markup += "<TextBlock FontSize='12' MinWidth='250' MaxWidth='550' Margin='5,5,0,0' "
            "TextWrapping='Wrap'>" + ui::markup::EscapeText(text) + "</TextBlock>";
  markup += "</StackPanel>";
  markup += "</Grid>";
  markup += "</StackPanel>";
  markup += "</Grid>";
  markup += "</StackPanel>";
  markup += "</Border>";
  return markup;
}
