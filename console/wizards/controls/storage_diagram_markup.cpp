/*
 * Turns byte counts into the texts and the bar of a storage picture. Grown moves space from free
 * to image, Used derives the rest, and the markup builder joins the size texts with the width
 * StorageDiagramFilledWidth computes. No state is kept between calls.
 */
#include "console/wizards/controls/storage_diagram_markup.h"

#include <algorithm>

#include "console/services/branding/size_units.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr int kMegabytes = 2;
constexpr int kGigabytes = 3;
constexpr uint64_t kBytesPerMegabyte = 1024ull * 1024ull;
constexpr int kGridColumnWidth = 465;
constexpr int kBarHeight = 16;

}  // namespace

uint64_t StorageDiagramSizes::Used() const {
  // The sum can wrap, and a sum smaller than one of its terms shows that it did; the result is
  // then 0. A total of 100 with 60 free and an image of 30 gives 10.
  const uint64_t taken = free + image;
  return taken >= total || taken < free ? 0 : total - taken;
}

StorageDiagramSizes StorageDiagramSizes::Grown(uint64_t growthMegabytes) const {
  StorageDiagramSizes grown = *this;
  if (growthMegabytes == 0) return grown;
  // Too many megabytes for 64 bits saturate here instead of wrapping to a small growth; the free
  // space then limits them.
  const uint64_t growth = growthMegabytes > UINT64_MAX / kBytesPerMegabyte ? UINT64_MAX
                                                                          : growthMegabytes * kBytesPerMegabyte;
  // What the image gains the free space loses, so Used() stays the same: with 5 MB free, a growth
  // of 8 MB adds 5 and leaves 0 free.
  const uint64_t taken = std::min(growth, free);
  grown.image = image + taken;
  grown.free = free - taken;
  return grown;
}

int StorageDiagramFilledWidth(const StorageDiagramSizes& sizes) {
  if (sizes.total == 0) return 0;
  const float bytesPerPixel = static_cast<float>(sizes.total) / kStorageDiagramBarWidth;
  const auto pixels = [bytesPerPixel](uint64_t bytes) {
    // The limit is applied before the cast, since converting a double outside the range of int is
    // undefined.
    return std::min<double>(static_cast<double>(bytes) / bytesPerPixel, kStorageDiagramBarWidth);
  };
  const int used = static_cast<int>(pixels(sizes.Used()));
  // For a total of 4550, 2000 free and an image of 5, a pixel is 10 bytes: used is 2545, giving
  // 254, the image's half pixel is raised to 1, and the bar is filled to 255.
  const int image = std::max(1, static_cast<int>(pixels(sizes.image)));
  return std::min(used + image, kStorageDiagramBarWidth);
}

std::string StorageDiagramSizeText(uint64_t bytes) {
  return FormatSizeDecimal(bytes, (bytes >> 20) < 1000 ? kMegabytes : kGigabytes, 0, true);
}

std::string BuildStorageDiagramMarkup(const std::string& fontName, const std::string& title,
                                      const StorageDiagramSizes& sizes) {
  const std::string freeLine =
      StorageDiagramSizeText(sizes.free) + " free of " + StorageDiagramSizeText(sizes.total);
  // Holds the opening tag only; both brushes below add their own stops and the closing tag.
  const std::string gradient = "<LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'>";
  std::string markup = "<Page >";
  markup += "<StackPanel TextBlock.FontFamily='" + ui::markup::EscapeText(fontName) +
            "' Background='{x:Static SystemColors.ControlBrush}' >";
  markup += "<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='" + std::to_string(kGridColumnWidth) +
            "'/><ColumnDefinition Width='Auto'/></Grid.ColumnDefinitions>";
  markup += "<StackPanel Grid.Column = '1'></StackPanel>";
  markup += "<StackPanel Grid.Column = '0'>";
  markup += "<TextBlock Margin = '3,0,0,0'  FontSize='14' >" + ui::markup::EscapeText(title) + "</TextBlock>";
  markup += "<TextBlock Margin = '3,0,0,0' FontSize='14' >" + ui::markup::EscapeText(freeLine) + "</TextBlock>";
  markup += "<Canvas><Border Height='" + std::to_string(kBarHeight) + "' Width='" +
            std::to_string(kStorageDiagramBarWidth) +
            "' BorderBrush='#BBBBBB' BorderThickness='1' CornerRadius='1'><Border.Background>" + gradient +
            "<GradientStop Color='#454d4b' Offset='0'/><GradientStop Color='#FFFFFF' Offset='2'/>"
            "</LinearGradientBrush></Border.Background>";
  // The filling is 14 high: the bar's 16 less its border of 1 above and below.
  markup += "<StackPanel Orientation='Horizontal'><Border Height='14' Width='" +
            std::to_string(StorageDiagramFilledWidth(sizes)) + "'  CornerRadius='1'><Border.Background>" +
            gradient + "<GradientStop Color='#2680bf' Offset='1'/><GradientStop Color='#6F99CA' Offset='.2'/>"
            "</LinearGradientBrush></Border.Background></Border></StackPanel>";
  markup += "</Border></Canvas></StackPanel></Grid></StackPanel></Page>";
  return markup;
}
