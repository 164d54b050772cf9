#include "console/pages/storage/clustered_storage_page.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/model/storage_descriptor.h"
#include "console/pages/storage/storage_status.h"
#include "console/services/branding/size_units.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/text/format_text.h"
#include "platform/ui/desktop/clipboard.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr ui::Rect kStorageTitleRect{20, 10, 300, 300};
constexpr ui::Size kStoragePropertiesSize{575, 100};
constexpr ui::Size kStorageScrollSize{900, 490};
constexpr int kStorageLabelColumnWidth = 188;
constexpr int kStoragePropertiesHeaderWidth = 600;
constexpr const char* kStorageValueColour = "646464";
constexpr uint64_t kStorageGigabyte = uint64_t{1} << 30;
constexpr uint64_t kStorageTerabyte = uint64_t{1} << 40;

constexpr const char* kStorageHeaderMarkup =
    "<StackPanel Orientation='Horizontal' HorizontalAlignment='Left' VerticalAlignment='Top'><Image Margin='0,0,0,0' "
    "Source='res://#%d'/><TextBlock Margin='5,15,0,0' HorizontalAlignment='Left' FontFamily='%s' "
    "FontSize='%d'>%s</TextBlock></StackPanel>";
constexpr const char* kStoragePageStart =
    "<Page><Page.Resources><Style x:Key='{x:Type Hyperlink}' TargetType='Hyperlink'><Setter "
    "Property='TextDecorations' Value=''/><Style.Triggers><Trigger Property='IsMouseOver' "
    "Value='True'><Trigger.Setters><Setter Property='TextDecorations' "
    "Value='Underline'/></Trigger.Setters></Trigger></Style.Triggers></Style></Page.Resources><ScrollViewer "
    "VerticalScrollBarVisibility ='Auto'><StackPanel Margin='10,10,10,10' TextBlock.FontFamily='%s' "
    "TextBlock.FontSize='12'><Grid Margin = '5,0,0,0' VerticalAlignment='Center'><Grid.ColumnDefinitions><ColumnDefinition "
    "Width='%d'/><ColumnDefinition Width='%d'/><ColumnDefinition /></Grid.ColumnDefinitions><Grid.RowDefinitions>";
constexpr const char* kStorageLinkRow =
    "<Border Grid.Column='0' Grid.Row='%d'><TextBlock Margin = '0,0,30,0' TextWrapping='Wrap' FontWeight='Normal' "
    "Text='%s'/></Border><Border Grid.Column='1' Grid.Row='%d'><StackPanel Orientation='Horizontal'><TextBlock "
    "HorizontalAlignment='Left' TextWrapping='Wrap' Foreground='#%s'>%s</TextBlock><TextBlock Padding='30,0,0,0' "
    "HorizontalAlignment='Left'><Hyperlink Tag='%d'>%s</Hyperlink></TextBlock></StackPanel></Border>";
constexpr const char* kStorageSerialRow =
    "<Border Grid.Column='0' Grid.Row='%d'><TextBlock Margin = '0,0,30,0' TextWrapping='Wrap' FontWeight='Normal' "
    "Text='%s'/></Border><Border Grid.Column='1' Grid.Row='%d'><StackPanel Orientation='Horizontal'><TextBlock "
    "HorizontalAlignment='Left' TextWrapping='Wrap' Foreground='#%s'>%s</TextBlock><TextBlock Padding='30,0,0,0' "
    "HorizontalAlignment='Left' Tag='%s'><Hyperlink Tag='%d'>%s</Hyperlink></TextBlock></StackPanel></Border>";
constexpr const char* kStoragePlainRow =
    "<Border Grid.Column='0' Grid.Row='%d'><TextBlock Margin = '0,0,30,0' TextWrapping='Wrap' FontWeight='Normal' "
    "Text='%s'/></Border><Border Grid.Column='1' Grid.Row='%d'><TextBlock HorizontalAlignment='Left' "
    "TextWrapping='Wrap' Foreground='#%s'>%s</TextBlock></Border>";
constexpr const char* kStorageCacheGridStart =
    "<Grid Margin = '5,8,0,0' VerticalAlignment='Center'><Grid.ColumnDefinitions><ColumnDefinition "
    "Width='%d'/><ColumnDefinition Width='%d'/><ColumnDefinition /></Grid.ColumnDefinitions><Grid.RowDefinitions>";
constexpr const char* kStorageGroupHeading =
    "<Border Grid.Column='0' Grid.Row='%d'><TextBlock Margin='0,0,30,0' TextWrapping='Wrap' FontWeight='Normal' "
    "Text='%s'/></Border><Border Grid.Column='0' Grid.Row='%d' Margin='0,0,0,5' Height='1' Background='#B4B4B4' "
    "Width='%d' HorizontalAlignment='Left'/><Border Grid.Column='1' Grid.Row='%d' Margin='0,0,0,5' Height='1' "
    "Background='#B4B4B4' Width='%d' HorizontalAlignment='Left'/>";
constexpr const char* kStorageRowDefinition = "<RowDefinition MinHeight='20'/>";

std::string StorageText(const char* key) { return GetLocalizationManager().GetText(key); }
std::string StorageEscaped(const std::string& text) { return ui::markup::EscapeText(text); }

// Row definitions and cells of one grid, numbered from 0.
struct StorageGridRows {
  std::string definitions;
  std::string cells;
  int row = 0;
  void Plain(const char* captionKey, const std::string& value) {
    cells += FormatText(kStoragePlainRow, row, StorageEscaped(StorageText(captionKey)).c_str(), row, kStorageValueColour, StorageEscaped(value).c_str());
    Next();
  }
  void Next() {
    definitions += kStorageRowDefinition;
    ++row;
  }
};

}  // namespace

ClusteredStoragePage::ClusteredStoragePage() { Localize(); }

ClusteredStoragePage::~ClusteredStoragePage() { Destroy(); }

bool ClusteredStoragePage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "ClusteredStoragePage", "", ui::Rect{}, 0)) return false;
  header_.Create(this, kHeaderId, kStorageTitleRect);
  actions_.Create(this, kActionsId, ui::Rect{});
  actions_.SetVertical(false);
  actions_.SetActionClickHandler([this](unsigned command) {
    if (item_.Get() != nullptr) item_->ExecuteCommand(command);
  });
  propertiesHeader_.Create(this, kPropertiesHeaderId, ui::Rect{});
  propertiesHeader_.SetHeaderText("PROPERTIES", "");
  propertiesHeader_.ShowSeparator(true);
  properties_.Create(this, kPropertiesId, ui::Rect::FromSize(0, 0, kStoragePropertiesSize.width, kStoragePropertiesSize.height));
  properties_.context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick,
                                   [this](ui::markup::Element& sender, ui::markup::EventArgs& args) {
                                     const std::string tag = sender.tag();
                                     char* end = nullptr;
                                     const long value = std::strtol(tag.c_str(), &end, 10);
                                     if (!tag.empty() && *end == '\0') OnPropertyLink(sender, static_cast<int>(value));
                                     args.handled = true;
                                   });
  SetScrollSizes(kStorageScrollSize);
  return true;
}

void ClusteredStoragePage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  ShowItem();
}

void ClusteredStoragePage::Localize() {
  SetPageTitle(StorageText("IDS_CONSOLE_PAGE_CLUSTER_GENERAL_CAPTION"));
  ShowItem();
}

const StorageDescriptor* ClusteredStoragePage::Storage() const {
  return item_.Get() != nullptr ? item_->GetStorageDescriptor().Get() : nullptr;
}

void ClusteredStoragePage::ShowItem() {
  if (!IsCreated()) return;
  ShowHeader();
  ShowProperties();
  ShowActions();
  RecalcLayout();
}

void ClusteredStoragePage::ShowHeader() {
  if (item_.Get() == nullptr) {
    header_.SetMarkupText("");
    return;
  }
  const StorageDescriptor* storage = Storage();
  const std::string name = storage != nullptr ? storage->GetName() : std::string();
  header_.SetMarkupText(FormatText(kStorageHeaderMarkup, kHeaderIcon, StorageEscaped(GetConfigurationManager().GetViewOptions().GetFontName()).c_str(), 18,
                                   StorageEscaped(name).c_str()));
}

void ClusteredStoragePage::ShowActions() {
  actions_.RemoveAllActions();
  if (item_.Get() != nullptr) {
    const StorageDescriptor* storage = Storage();
    // A storage of no nodes has nothing to connect or extend.
    const bool synced = storage != nullptr && storage->GetNodeCount() > 0 && storage->IsSynchronized();
    const auto add = [this, synced](const char* caption, const char* enabled, const char* disabled, unsigned command) {
      auto action = std::make_shared<ConsoleContexMenuPaneEx::Action>();
      action->caption = StorageText(caption);
      action->toolTip = StorageText(synced ? enabled : disabled);
      action->commandId = command;
      action->enabled = synced;
      actions_.AddAction(action);
    };
    add("IDS_CTX_MENU_CONNECT_STORAGE_TO_SERVERS", "IDS_CTX_MENU_CONNECT_STORAGE_TO_SERVERS_DESC",
        "IDS_CTX_MENU_CONNECT_STORAGE_TO_SERVERS_DISABLED", kConnectCommand);
    add("IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_MENU_EXTEND_CMD", "IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_MENU_EXTEND_CMD_DESC",
        "IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_MENU_EXTEND_CMD_DISABLED", kExtendCommand);
  }
  actions_.Render();
}

std::string ClusteredStoragePage::SizeText(uint64_t bytes) {
  const int unit = bytes >= kStorageTerabyte ? 4 : bytes >= kStorageGigabyte ? 3 : 2;
  return FormatSizeDecimal(bytes, unit, 0, true);
}

std::string ClusteredStoragePage::PropertiesMarkup(const StorageDescriptor& storage, int width) {
  const std::string font = StorageEscaped(GetConfigurationManager().GetViewOptions().GetFontName());
  std::string markup = FormatText(kStoragePageStart, font.c_str(), kStorageLabelColumnWidth, width - kStorageLabelColumnWidth);
  StorageGridRows rows;
  rows.cells += FormatText(kStorageLinkRow, rows.row, StorageEscaped(StorageText("IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_PROP_SIZE")).c_str(),
                           rows.row, kStorageValueColour, StorageEscaped(SizeText(storage.GetSize())).c_str(),
                           static_cast<int>(kExtendCommand),
                           StorageEscaped(StorageText("IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_EXTEND_CMD")).c_str());
  rows.Next();
  const std::string serial = StorageEscaped(storage.GetSerialId());
  rows.cells += FormatText(kStorageSerialRow, rows.row, StorageEscaped(StorageText("IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_PROP_SERIAL_ID")).c_str(),
                           rows.row, kStorageValueColour, serial.c_str(), serial.c_str(), kCopySerialLink,
                           StorageEscaped(StorageText("IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_COPY_SERIAL_ID_TO_CLIPBOARD")).c_str());
  rows.Next();
  rows.Plain("IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_PROP_SYNC_STATUS", StorageStatusText(storage, nullptr));
  rows.Plain("IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_PROP_STORAGE_TYPE", storage.GetUnderlyingDeviceType());
  markup += rows.definitions + "</Grid.RowDefinitions>" + rows.cells + "</Grid>";

  StorageGridRows cache;
  markup += FormatText(kStorageCacheGridStart, kStorageLabelColumnWidth, width - kStorageLabelColumnWidth);
  std::string heading = StorageText("IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_PROP_CACHE_GROUP");
  std::transform(heading.begin(), heading.end(), heading.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  cache.cells += FormatText(kStorageGroupHeading, cache.row, StorageEscaped(heading).c_str(), cache.row + 1, kStorageLabelColumnWidth,
                            cache.row + 1, width - kStorageLabelColumnWidth);
  cache.definitions += "<RowDefinition MinHeight='20'/><RowDefinition MinHeight='0'/>";
  cache.row += 2;
  cache.Plain("IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_PROP_CACHE_MODE", storage.GetCacheModeCaption());
  cache.Plain("IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_PROP_CACHE_SIZE", std::to_string(storage.GetCacheSizeMB()));
  return markup + cache.definitions + "</Grid.RowDefinitions>" + cache.cells +
         "</Grid></StackPanel></ScrollViewer></Page>";
}

void ClusteredStoragePage::ShowProperties() {
  propertiesHeader_.Render();
  if (item_.Get() == nullptr) {
    properties_.SetMarkupText("");
    return;
  }
  if (properties_.GetClientSize().width <= 0 || properties_.GetClientSize().height <= 0) {
    properties_.Resize(kStoragePropertiesSize.width, kStoragePropertiesSize.height);
  }
  const StorageDescriptor* storage = Storage();
  const StorageDescriptor none;
  properties_.SetMarkupText(PropertiesMarkup(storage != nullptr ? *storage : none, properties_.GetClientSize().width));
}

void ClusteredStoragePage::OnPropertyLink(const ui::markup::Element& link, int tag) {
  if (tag == static_cast<int>(kExtendCommand)) {
    if (item_.Get() != nullptr) item_->ExecuteCommand(kExtendCommand);
  } else if (tag == kCopySerialLink) {
    // The id the row shows is the tag of the text that holds the link; it is copied whole,
    // however long.
    for (const ui::markup::Element* holder = link.parent(); holder != nullptr; holder = holder->parent()) {
      if (holder->type_name() == "TextBlock") {
        ui::SetClipboardText(holder->tag());
        break;
      }
    }
  }
}

void ClusteredStoragePage::OnSize(int width, int height) {
  ScrollView::OnSize(width, height);
  if (width > 0 && height > 0) RecalcLayout();
}

void ClusteredStoragePage::RecalcLayout() {
  const int sx = GetScrollPosition().x;
  const auto measured = [](MarkupStatic& pane) { return pane.MeasureContent(MarkupStatic::kUnlimited, MarkupStatic::kUnlimited); };
  ui::Rect last;
  if (header_.IsCreated()) {
    const ui::Size size = measured(header_);
    const ui::Rect place = header_.GetRect();
    header_.Move(ui::Rect::FromSize(place.left, place.top, size.width, size.height));
    last = header_.GetRect();
  }
  if (actions_.IsCreated()) {
    const ui::Size size = measured(actions_);
    actions_.Move(ui::Rect::FromSize(45 - sx, last.bottom + 5, size.width, size.height));
    last = actions_.GetRect();
  }
  if (propertiesHeader_.IsCreated()) {
    const ui::Size size = measured(propertiesHeader_);
    propertiesHeader_.Move(ui::Rect::FromSize(15 - sx, last.bottom, kStoragePropertiesHeaderWidth, size.height));
    propertiesHeader_.Render();
    last = propertiesHeader_.GetRect();
  }
  if (properties_.IsCreated()) {
    const ui::Size size = measured(properties_);
    properties_.Move(ui::Rect::FromSize(40 - sx, last.bottom + 5, kStoragePropertiesSize.width, size.height));
  }
}
