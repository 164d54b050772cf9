#include "console/dialogs/image_browser/file_browser_list_record.h"

#include <algorithm>
#include <cstdio>

#include "console/services/branding/size_units.h"
#include "foundation/text/number_text.h"
#include "platform/ui/markup/escape.h"

namespace {

using ui::markup::EscapeText;

constexpr int kByteUnit = 0;

std::string GreyText(const std::string& text) {
  return "<TextBlock Foreground='#646464'>" + EscapeText(text) + "</TextBlock>";
}

std::string DiskTile(const std::string& name, const std::string& total, const std::string& free,
                     int barWidth, bool imageFlag) {
  char image[128];
  std::snprintf(image, sizeof image,
                "<Image HorizontalAlignment='left' VerticalAlignment='Bottom' Source ='res://#%u'/>",
                imageFlag ? FileBrowserListRecord::kImageDiskIcon : FileBrowserListRecord::kDiskIcon);
  std::string tile =
      "<StackPanel Margin='20, 0, 0, 0'><Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/>"
      "<ColumnDefinition Width='*'/></Grid.ColumnDefinitions><StackPanel Grid.Column='0'>";
  tile.append(image);
  tile.append("</StackPanel><StackPanel Margin='5, 10, 0, 0' Grid.Column = '1'><TextBlock>");
  tile.append(EscapeText(name));
  tile.append(
      "</TextBlock><Canvas><Border Height='12' Width='162' BorderBrush='#BBBBBB' BorderThickness='1'>"
      "<Border.Background><LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'>"
      "<GradientStop Color='#FFFFFF' Offset='0'/><GradientStop Color='#FFFFFF' Offset='2'/>"
      "</LinearGradientBrush></Border.Background><StackPanel Orientation='Horizontal'>"
      "<Border Height='12' Width='");
  tile.append(std::to_string(barWidth));
  tile.append(
      "' BorderThickness='0'><Border.Background><LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'>"
      "<GradientStop Color='#016182' Offset='1'/><GradientStop Color='#6ac2d4' Offset='.2'/>"
      "</LinearGradientBrush></Border.Background></Border></StackPanel></Border></Canvas>"
      "<TextBlock Margin='0, 12, 0, 0' Foreground='#646464'>");
  tile.append(EscapeText(free)).append(" free of ").append(EscapeText(total));
  tile.append("</TextBlock></StackPanel></Grid></StackPanel>");
  return tile;
}

}  // namespace

FileBrowserListRecord::FileBrowserListRecord() {
  for (int i = 0; i < kColumnCount; ++i) AddItem();
}

FileBrowserListRecord::FileBrowserListRecord(const std::string& name, SharedPtr<ItemInfo> entry,
                                             int iconIndex)
    : FileBrowserListRecord() {
  name_ = name;
  entry_ = std::move(entry);
  iconIndex_ = iconIndex;
  isFolder_ = true;
  editText_ = name;
  GetItem(kNameColumn)->icon = iconIndex < 0 ? 0 : static_cast<uint32_t>(iconIndex);
}

void FileBrowserListRecord::SetFolder(SharedPtr<ItemInfo> entry, int iconIndex) {
  name_ = entry->name;
  firstText_.clear();
  secondText_ = entry->dateText;
  thirdText_.clear();
  iconIndex_ = iconIndex;
  isFolder_ = true;
  entry_ = std::move(entry);
  UpdateItems();
}

void FileBrowserListRecord::SetFile(SharedPtr<ItemInfo> entry, int iconIndex) {
  name_ = entry->name;
  firstText_ = entry->sizeText;
  secondText_ = entry->dateText;
  thirdText_.clear();
  iconIndex_ = iconIndex;
  isFile_ = true;
  entry_ = std::move(entry);
  UpdateItems();
}

void FileBrowserListRecord::SetDisk(const std::string& diskCaption, SharedPtr<ItemInfo> entry,
                                    const std::string& total, const std::string& free,
                                    const std::string& usedPercent, bool imageFlag) {
  name_ = entry->name;
  firstText_ = total;
  secondText_ = free;
  thirdText_ = usedPercent;
  iconIndex_ = -1;
  diskCaption_ = diskCaption;
  isDisk_ = true;
  diskImage_ = imageFlag;
  entry_ = std::move(entry);
  UpdateItems();
}

int FileBrowserListRecord::BarWidth(const std::string& usedPercent) {
  // The frame is 162 wide; a full disk's bar is 161 (100 / 0.62 in single precision). A share
  // outside 0 to 100 (free space reported above the total, or below 0) fills the frame or
  // nothing: the bar ran past its frame, and a share of billions had no int width at all.
  const int percent = std::clamp(StrToInt(usedPercent), 0, 100);
  return static_cast<int>(percent / static_cast<double>(0.62f));
}

void FileBrowserListRecord::UpdateItems() {
  if (!isDisk_) {
    ui::ReportRecordItem& name = *GetItem(kNameColumn);
    name.icon = iconIndex_ < 0 ? 0 : static_cast<uint32_t>(iconIndex_);
    name.text = name_;
    const std::string* texts[] = {&firstText_, &secondText_, &thirdText_};
    for (int i = 0; i < 3; ++i) {
      ui::ReportRecordItem& cell = *GetItem(i + 1);
      cell.text = *texts[i];
      cell.markup = texts[i]->empty() ? std::string() : GreyText(*texts[i]);
    }
    // The size column sorts by the byte count its text stands for ("900 KB" before "1 MB").
    ui::ReportRecordItem& size = *GetItem(kSizeColumn);
    if (firstText_.empty()) {
      size.sort_number.reset();
    } else {
      size.sort_number = static_cast<double>(ParseSizeText(firstText_, kByteUnit));
    }
    return;
  }
  ui::ReportRecordItem& caption = *GetItem(kDiskCaptionColumn);
  caption.text = diskCaption_;
  caption.group_caption = diskCaption_;
  ui::ReportRecordItem& tile = *GetItem(kDiskTileColumn);
  tile.text = name_;
  tile.markup = DiskTile(name_, firstText_, secondText_, BarWidth(thirdText_), diskImage_);
}
