/*
 * Turns one device into five plain cell texts and, in a separate step, wraps each text in markup.
 * The constructor fills the cells through the text helpers in this unit, and BuildMarkup then
 * works from those cells, so it has to run again after a cell's text changes. Type and state texts
 * are looked up at construction, so a row keeps the language it was built in.
 */
#include "console/pages/storage/devices_list_record.h"

#include "console/model/device.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/branding/size_units.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr int kCellHeight = 20;
constexpr uint64_t kGigabyte = 1ull << 30;
constexpr int kMegabytes = 2;
constexpr int kGigabytes = 3;

std::string Cell(const char* margin, const std::string& text) {
  return FormatText("<StackPanel Height='%i'>", kCellHeight) +
         FormatText("<TextBlock Margin='%s' FontSize='14'>", margin) + ui::markup::EscapeText(text) +
         "</TextBlock></StackPanel>";
}

}  // namespace

std::string DeviceStateText(int state) {
  switch (state) {
    case 0: return GetLocalizationManager().GetText("IDS_DEVICE_PROP_VALUE_DEVICE_ACTIVE");
    case 1: return GetLocalizationManager().GetText("IDS_DEVICE_PROP_VALUE_DEVICE_NON_ACTIVE");
    case 3: return GetLocalizationManager().GetText("IDS_DEVICE_PROP_VALUE_DEVICE_DISABLE");
    default: return {};
  }
}

// The unit changes at a binary gigabyte: 1073741823 bytes still select megabytes, 1073741824
// select gigabytes.
std::string DeviceSizeText(uint64_t bytes) {
  return FormatSizeDecimal(bytes, bytes >= kGigabyte ? kGigabytes : kMegabytes, 0, true);
}

std::string DeviceTypeDisplayName(const Device& device) {
  const std::string caption = device.GetTypeCaption();
  if (caption.empty()) return device.GetDeviceType();
  // Stays null when no plug-in is found or the plug-in sets no provider; the caption, which is
  // also the lookup key, is then returned untranslated.
  const ILanguageDataProvider* provider = nullptr;
  if (IPlugin* plugin = GetPluginsManager().FindPluginForDevice(device); plugin != nullptr) {
    plugin->GetLanguageDataProvider(&provider);
  }
  return provider != nullptr ? provider->GetText(caption) : caption;
}

DevicesListRecord::DevicesListRecord(const SharedPtr<Device>& device, uint32_t icon) : device_(device) {
  // A null device still adds five cells, all empty, so cell positions keep matching the columns.
  const Device* shown = device_.Get();
  AddItem(shown != nullptr ? shown->GetDeviceName() : std::string()).icon = icon;
  AddItem(shown != nullptr ? shown->GetLun() : std::string());
  AddItem(shown != nullptr ? DeviceTypeDisplayName(*shown) : std::string());
  AddItem(shown != nullptr ? DeviceStateText(shown->GetState()) : std::string());
  AddItem(shown != nullptr ? DeviceSizeText(shown->GetSize()) : std::string());
}

void DevicesListRecord::BuildMarkup() {
  for (int index = 0; index < GetItemCount(); ++index) {
    ui::ReportRecordItem& item = *GetItem(index);
    // The escaped copy goes into the markup while item.text stays plain, so a second call does not
    // escape twice.
    item.markup = Cell(index == 0 ? "4,2,0,0" : "0,2,0,0", item.text);
  }
}
