/*
 * Turns the data of a hypervisor into one markup page. SetServerItem stores the tree item and
 * calls Render, which formats one kDisk fragment per usable volume, joins them, and then fills
 * kPage with the host, processor and memory values and the joined disks. Both templates are filled
 * by position, so a placeholder that is added, removed or moved needs the same change in the
 * argument list of the matching FormatText call. Render reads everything anew from the stored
 * item, so calling it again picks up what the hypervisor reports at that time.
 */
#include "console/pages/controls/console_hyperv_pane.h"

#include <algorithm>
#include <cstdint>

#include "console/backup/model/hypervisor.h"
#include "console/backup/model/sys_info.h"
#include "console/backup/model/volume_info.h"
#include "console/controller/snapin_item.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

namespace {

using ui::markup::EscapeText;

constexpr int kServerIcon = 190;
constexpr int kDiskIcon = 33661;
constexpr int kProcessorIcon = 33663;
constexpr int kProcessorUsageIcon = 33664;
constexpr int kMemoryIcon = 33666;
// The binary gigabyte, 1,073,741,824 bytes. Volume sizes are divided by it as 64-bit integers, so
// the shown figures are rounded down.
constexpr uint64_t kGigabyte = 1024ull * 1024 * 1024;

// One local disk: icon, volume name, bar width, free and total gigabytes.
constexpr char kDisk[] =
    "<StackPanel Orientation='Horizontal' Margin='0,0,0,20'><Image Source='res://#%i'/><StackPanel "
    "Margin='15,0,0,0' Orientation='Vertical'><TextBlock Text='Local disk (%s)'/><Border  Padding='0,4,0,20'>"
    "<Canvas><Border Height='13' Width='202' BorderBrush='#BBBBBB' BorderThickness='1'><Border.Background>"
    "<LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'><GradientStop Color='#EEEEEE' Offset='0'/>"
    "<GradientStop Color='#FFFFFF' Offset='2'/></LinearGradientBrush></Border.Background><StackPanel "
    "Orientation='Horizontal'><Border Height='16' Width='%i' BorderThickness='0'><Border.Background>"
    "<LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'><GradientStop Color='#6F99CA' Offset='.2'/>"
    "<GradientStop Color='#6F99CA' Offset='1'/></LinearGradientBrush></Border.Background></Border></StackPanel>"
    "</Border></Canvas></Border><TextBlock Foreground='Gray' Text='%llu GB free of %llu GB'/></StackPanel> "
    "</StackPanel>";

// A 2-pixel rule that fades to the right, opening each column.
#define LUMIVANE_HYPERV_RULE                                                                             \
  "<Border Margin = '0,15,0,10' Height='2'><Border.Background><LinearGradientBrush StartPoint='0, 0' " \
  "EndPoint='1,0'><GradientStop Color='#888888' Offset='0'/><GradientStop Color='#FFFFFF' Offset='1'/>" \
  "</LinearGradientBrush></Border.Background></Border>"
// A 150-pixel bar frame around a filled part of height `h` and width `w` (literal or "%d").
#define LUMIVANE_HYPERV_BAR(h, w)                                                                      \
  "<Canvas ><Border Height='13' Width='150' BorderBrush='#BBBBBB' BorderThickness='1'><Border.Background>" \
  "<LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'><GradientStop Color='#EEEEEE' Offset='0'/>"      \
  "<GradientStop Color='#FFFFFF' Offset='2'/></LinearGradientBrush></Border.Background><StackPanel "      \
  "Orientation='Horizontal'><Border Height='" h "' Width='" w "' BorderThickness='0'><Border.Background>"  \
  "<LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'><GradientStop Color='#6F99CA' Offset='.2'/>"     \
  "<GradientStop Color='#6F99CA' Offset='1'/></LinearGradientBrush></Border.Background></Border>"         \
  "</StackPanel></Border></Canvas>"

// The page: server icon, host-name label and value, manufacturer label and value, processor
// icon and text, usage icon and speed, memory icon, total, used percent, used, the disks.
constexpr char kPage[] =
    "<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    "xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'>"
    "<Grid VerticalAlignment='Top' HorizontalAlignment='Left' Height='Auto'><Grid.ColumnDefinitions>"
    "<ColumnDefinition MinWidth='460'/><ColumnDefinition MinWidth='460'/></Grid.ColumnDefinitions>"
    "<Grid.RowDefinitions><RowDefinition MinHeight='30'/><RowDefinition Height='30'/></Grid.RowDefinitions>"
    "<StackPanel Margin='10,10,10,10' Grid.Column='0' TextBlock.FontFamily='Tahoma' TextBlock.FontSize='11' >"
    LUMIVANE_HYPERV_RULE
    "<Grid VerticalAlignment='Center' HorizontalAlignment='Left'><Grid.ColumnDefinitions>"
    "<ColumnDefinition Width='40'/><ColumnDefinition Width='200'/><ColumnDefinition Width='200'/>"
    "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='25'/><RowDefinition Height='25'/>"
    "<RowDefinition Height='25'/></Grid.RowDefinitions>"
    "<Border Grid.Column='0' Grid.Row='0' Margin='0,0,0,0'><Image Source='res://#%i'/></Border>"
    "<Border Grid.Column='1' Grid.Row='0' Margin='0,3,0,0'><TextBlock FontWeight='Bold'>%s</TextBlock></Border>"
    "<Border Grid.Column='2' Grid.Row='0' Margin='0,3,0,0'><TextBlock>%s</TextBlock></Border >"
    "<Border Grid.Column='0' Grid.Row='1' Margin='0,3,0,0'><TextBlock ></TextBlock></Border>"
    "<Border Grid.Column='1' Grid.Row='1' Margin='0,3,0,0'><TextBlock FontWeight='Bold'>%s</TextBlock></Border>"
    "<Border Grid.Column='2' Grid.Row='1' Margin='0,3,0,0'><TextBlock>%s</TextBlock></Border>"
    "<Border Grid.Column='0' Grid.Row='2' Margin='0,0,0,0'><Image Source='res://#%i'/></Border>"
    "<Border Grid.Column='1' Grid.Row='2' Margin='0,3,0,0'><TextBlock FontWeight='Bold'>Processors</TextBlock>"
    "</Border><Border Grid.Column='2' Grid.Row='2' Margin='0,3,0,0'><TextBlock>%s</TextBlock></Border></Grid>"
    LUMIVANE_HYPERV_RULE
    "<Grid VerticalAlignment='Center' HorizontalAlignment='Left'><Grid.ColumnDefinitions>"
    "<ColumnDefinition Width='40'/><ColumnDefinition Width='200'/><ColumnDefinition Width='200'/>"
    "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='20'/><RowDefinition Height='30'/>"
    "<RowDefinition Height='20'/><RowDefinition Height='30'/></Grid.RowDefinitions>"
    "<Border Grid.Column='0' Grid.Row='0' Margin='0,0,0,0'><Image Source='res://#%i'/></Border>"
    "<Border Grid.Column='1' Grid.Row='0' Margin='0,3,0,0'><TextBlock >CPU usage</TextBlock></Border>"
    "<Border Grid.Column='2' Grid.Row='0' Margin='0,3,0,0'><TextBlock >%s</TextBlock></Border>"
    "<Border Grid.Column='0' Grid.Row='1' Margin='0,3,0,0'><TextBlock ></TextBlock></Border>"
    "<Border Grid.Column='1' Grid.Row='1' Margin='0,3,0,0'>" LUMIVANE_HYPERV_BAR("16", "20") "</Border>"
    "<Border Grid.Column='2' Grid.Row='1' Margin='0,3,0,0'><TextBlock >1500 MHz</TextBlock></Border>"
    "<Border Grid.Column='0' Grid.Row='2' Margin='0,0,0,0'><Image Source='res://#%i'/></Border>"
    "<Border Grid.Column='1' Grid.Row='2' Margin='0,3,0,0'><TextBlock >Memory usage</TextBlock></Border>"
    "<Border Grid.Column='2' Grid.Row='2' Margin='0,3,0,0'><TextBlock >%d MB</TextBlock></Border>"
    "<Border Grid.Column='0' Grid.Row='3' Margin='0,3,0,0'><TextBlock ></TextBlock></Border>"
    "<Border Grid.Column='1' Grid.Row='3' Margin='0,3,0,0'>" LUMIVANE_HYPERV_BAR("13", "%d") "</Border>"
    "<Border Grid.Column='2' Grid.Row='3' Margin='0,3,0,0'><TextBlock >%d MB</TextBlock></Border></Grid>"
    "</StackPanel><StackPanel Grid.Column='1' Margin='10,10,10,10' TextBlock.FontFamily='Tahoma' "
    "TextBlock.FontSize='11' >" LUMIVANE_HYPERV_RULE "%s</StackPanel></Grid></Page>";

#undef LUMIVANE_HYPERV_BAR
#undef LUMIVANE_HYPERV_RULE

}  // namespace

// The filled part stands for free space, so an empty disk fills the bar. With 125 GB free of 500
// GB the share is 0.25 and the width 50 pixels; one third free gives 66.67, cut to 66. The frame
// in kDisk is 202 pixels wide with a 1-pixel border on each side, which leaves exactly
// kDiskBarWidth inside, so the two numbers must change together.
int ConsoleHyperVPane::DiskBarWidth(const VolumeInfo& volume) {
  const uint64_t total = volume.GetTotalSize();
  // Without this test a disk of size 0 would lead to 0.0 / 0.0, and converting the resulting NaN
  // to int is undefined.
  if (total == 0) return 0;
  // A host may report more free space than the disk holds: the bar stays inside its frame.
  const uint64_t free = std::min(volume.GetFreeSpace(), total);
  // The division is done in double because an integer division would give 0 for every disk that is
  // not completely free.
  return static_cast<int>(static_cast<double>(free) / static_cast<double>(total) * kDiskBarWidth);
}

void ConsoleHyperVPane::SetServerItem(const SharedPtr<SnapinItem>& item) {
  // Stored before rendering because Render reads only item_, and later calls to Render use it
  // again. Setting a null item drops the old one but leaves its markup on screen, as Render then
  // returns early.
  item_ = item;
  Render();
}

void ConsoleHyperVPane::Render() {
  // Both early returns come before anything is built or set, so the pane is either replaced as a
  // whole or left alone.
  if (item_.Get() == nullptr) return;
  const SharedPtr<Hypervisor> hypervisor = item_->GetHypervisor();
  if (hypervisor.Get() == nullptr) return;

  std::string disks;
  // A hypervisor without a volume list is not an error: disks stays empty, and the right column of
  // the page shows only its rule.
  if (const SharedPtr<VolumeList> volumes = hypervisor->GetVolumes(); volumes.Get() != nullptr) {
    for (const SharedPtr<VolumeInfo>& volume : *volumes) {
      // The null test has to come first, as the other two read the volume. Volumes that are
      // unavailable or have no name get no bar.
      if (volume.Get() == nullptr || !volume->IsAvailable() || volume->GetName().empty()) continue;
      // The escaped name is a temporary that lives until the end of this statement, so its c_str()
      // is valid for the whole call; a pointer kept for later would dangle. The casts make the
      // sizes match %llu, because variable arguments are not converted to the type that the format
      // names. A size of 1.9 GB is shown as 1.
      disks.append(FormatText(kDisk, kDiskIcon, EscapeText(volume->GetName()).c_str(), DiskBarWidth(*volume),
                              static_cast<unsigned long long>(volume->GetFreeSpace() / kGigabyte),
                              static_cast<unsigned long long>(volume->GetTotalSize() / kGigabyte)));
    }
  }

  // Read once into a local object, so that the processor and memory figures below all come from
  // the same report.
  const SysInfo system = hypervisor->GetSysInfo();
  // A count of 4 and a speed of 3 give "4 x 3 GHz".
  const std::string speed = FormatText("%u x %u GHz", system.GetProcessorCount(), system.GetProcessorSpeed());
  // Megabytes, as the host reports them; a host without a total uses nothing, and one that
  // reports more free memory than it has uses none (never a negative figure or bar).
  const auto total = static_cast<int32_t>(system.GetTotalMemory());
  // Limited before the subtraction because the values are unsigned: 4096 total less 5000 free
  // would wrap round to an enormous number instead of going below zero.
  const uint64_t free = std::min(system.GetFreeMemory(), system.GetTotalMemory());
  // For example, 8192 MB in total with 2048 MB free gives 6144 MB used.
  const auto used = static_cast<int32_t>(system.GetTotalMemory() - free);
  // Widened to 64 bits before multiplying, since used * 100 would overflow 32 bits from about 21.5
  // million MB. The total of 0 is handled apart to avoid dividing by zero. With 6144 of 8192 MB
  // the result is 75.
  const int32_t usedPercent = total != 0 ? static_cast<int32_t>(static_cast<int64_t>(used) * 100 / total) : 0;

  // The arguments follow the placeholders of kPage from top to bottom; the last three numbers are
  // the total, the percentage that sets the width of the memory bar, and the used amount. Labels
  // and server texts are escaped here. The speed text is not, as it holds just numbers and fixed
  // words, and neither are the disks: they are markup already, with their names escaped above, and
  // a second escaping would show the tags as text.
  SetMarkupText(FormatText(
      kPage, kServerIcon, EscapeText(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HYPERV_PROPERTIES_HOST_NAME")).c_str(),
      EscapeText(hypervisor->GetServerName()).c_str(),
      EscapeText(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HYPERV_PROPERTIES_MANUFACTURER")).c_str(),
      EscapeText(system.GetManufacturer()).c_str(), kProcessorIcon, EscapeText(system.GetProcessorText()).c_str(),
      kProcessorUsageIcon, speed.c_str(), kMemoryIcon, total, usedPercent, used, disks.c_str()));
}
