/*
 * Turns a node's connection into the markup of one tile: a title with address and port, a grid of
 * three rows and a strip of task icons. BuildMarkup only reads the node and the hover and
 * selection flags; Render sets the selection and replaces the shown text, while CalcSize measures
 * the same markup without showing it. Pointer messages change the hover flag and render again, so
 * a change of look means building the whole text anew.
 */
#include "console/pages/storage/storage_tile_item.h"

#include "console/model/server_authentication.h"
#include "console/services/localization/localization_manager.h"
#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/window/mouse_messages.h"

namespace {

// The page, its three borders and the outer grid stay open at the end of this piece; kTileEnd
// closes them. Values go into quoted attributes, so inserted text must be escaped, and the
// arguments must follow the order of the placeholders.
constexpr const char* kTileTitle =
    "<Page Width='%d' Height='Auto' ><Border BorderThickness='1' BorderBrush='#%s' ><Border BorderThickness='1' "
    "BorderBrush='#%s' ><Border BorderThickness='1' BorderBrush='#%s' ><Grid><Grid.ColumnDefinitions><ColumnDefinition "
    "MinWidth='Auto'/></Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='Auto'/><RowDefinition "
    "Height='Auto'/><RowDefinition/></Grid.RowDefinitions><StackPanel Grid.Row='0' Orientation='Vertical' "
    "Background='#%s'><StackPanel Margin='0,10,0,0' Orientation='Horizontal' Height='30'><Image Margin='5,0,6,0' "
    "Source='res://#%d' VerticalAlignment='Center'/><TextBlock Margin='0,0,0,0' Text='%s:%s' FontSize='%d' "
    "FontFamily='%s' VerticalAlignment='Center'/></StackPanel><Canvas Margin='0,10,0,0'><Line X1='0' X2='%d' "
    "Stroke='#0044AA' StrokeThickness='3' /></Canvas></StackPanel>";
// Ends inside the row definitions, so that BuildMarkup can add one per row before closing them.
constexpr const char* kTileGridStart =
    "<Grid Grid.Row='1' Margin='0,5,0,0' VerticalAlignment='Top'><Grid.ColumnDefinitions><ColumnDefinition "
    "Width='%d'/><ColumnDefinition Width='%d'/></Grid.ColumnDefinitions><Grid.RowDefinitions>";
constexpr const char* kTilePlainRow =
    "<TextBlock Margin='10,0,0,0' Grid.Column='0' Grid.Row='%d' FontSize='%d' FontFamily='%s' Text='%s'/><TextBlock "
    "Margin='10,0,0,0' Grid.Column='1' Grid.Row='%d' FontSize='%d' FontFamily='%s' Foreground='Gray' Text='%s'/>";
// Takes the same arguments in the same order as the plain row, which lets one FormatText call
// serve both.
constexpr const char* kTileWrappedRow =
    "<TextBlock Margin='10,0,0,0' Grid.Column='0' Grid.Row='%d' FontSize='%d' FontFamily='%s' TextWrapping='Wrap' "
    "Text='%s'/><TextBlock Margin='10,0,0,0' Grid.Column='1' Grid.Row='%d' FontSize='%d' FontFamily='%s' "
    "Foreground='Gray' TextWrapping='Wrap' Text='%s'/>";
// The placeholders are the top margin, the icons' normal background and their background under the
// pointer. The panel stays open for the icons that follow.
constexpr const char* kTileTaskStrip =
    "<StackPanel Grid.Row='2' Margin='0,%d,0,10' Orientation='Horizontal' VerticalAlignment='Bottom'><StackPanel."
    "Resources><Style x:Key='{x:Type Image}' TargetType='Image'><Setter Property='Cursor' Value='Normal'/><Style."
    "Triggers><Trigger Property='IsMouseOver' Value='True'><Trigger.Setters><Setter Property='Cursor' "
    "Value='Hand'/></Trigger.Setters></Trigger></Style.Triggers></Style><Style x:Key='{x:Type Border}' "
    "TargetType='Border'><Setter Property='Background' Value='#%s'/><Style.Triggers><Trigger Property='IsMouseOver' "
    "Value='True'><Trigger.Setters><Setter Property='Background' Value='#%s'/></Trigger.Setters></Trigger></Style."
    "Triggers></Style></StackPanel.Resources>";
// The tag carries the task number to the handler, which StorageTileCtrl registers under this same
// name and which reads the number back from the tag.
constexpr const char* kTileTaskIcon =
    "<Border Margin='%s' BorderThickness='0' ToolTip='%s'><Image Source='res://#%d' HorizontalAlignment='Left' "
    "Tag='%d' MouseLeftButtonDown='OnIconClick'/></Border>";
constexpr const char* kTileEnd = "</StackPanel></Grid></Border></Border></Border></Page>";

constexpr int kTileTitleFontSize = 18;
constexpr int kTileRowFontSize = 13;

// The image is the icon's resource number, and the task is what a click reports. The margin also
// groups the icons: the 30 on the third entry sets the first two apart from the rest.
struct TileTileTask {
  const char* margin;
  const char* tooltipKey;
  int image;
  int task;
};
// The server configuration page's tasks, in the strip's order.
constexpr TileTileTask kTileTasks[] = {
    {"10,0,0,0", "IDS_HOST_CFG_PAGE_MANAGE_INTERFACE_TASK", 269, 33061},
    {"6,0,0,0", "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG", 31888, 33638},
    {"30,0,0,0", "IDS_HOST_CFG_PAGE_NETWORK_TASK", 273, 33056},
    {"6,0,0,0", "IDS_HOST_CFG_PAGE_ISNS_TASK", 272, 33055},
    {"6,0,0,0", "IDS_HOST_CFG_PAGE_MANAGE_SRV_INTERFACE_TASK", 271, 33063},
    {"6,0,0,0", "IDS_HOST_CFG_PAGE_ADV_CFG_TASK", 300, 33057},
    {"6,0,0,0", "IDS_HOST_CFG_PAGE_EVENTS_CFG_TASK", 301, 33066},
};

std::string TileEscaped(const std::string& text) { return ui::markup::EscapeText(text); }

}  // namespace

std::string ServerAuthenticationModeText(int type) {
  LocalizationManager& texts = GetLocalizationManager();
  switch (type) {
    case ServerAuthentication::kAnonymous: return texts.GetText("IDS_CONSOLE_PAGE_HOST_GENERAL_AUTH_ANONYMOUS");
    case ServerAuthentication::kBasic: return texts.GetText("IDS_CONSOLE_PAGE_HOST_GENERAL_AUTH_BASIC");
    case ServerAuthentication::kChap: return texts.GetText("IDS_CONSOLE_PAGE_HOST_GENERAL_AUTH_CHAP");
    case ServerAuthentication::kMutualChap:
      return texts.GetText("IDS_CONSOLE_PAGE_HOST_GENERAL_AUTH_CHAP") + " ( " +
             texts.GetText("IDS_CONSOLE_PAGE_HOST_GENERAL_AUTH_CHAPMUTUAL") + " )";
    // BuildMarkup passes -1 when the connection has no authentication, which ends here and leaves
    // the status cell empty.
    default: return {};
  }
}

std::string StorageTileItem::BuildMarkup() const {
  // Without a node or a connection the markup is empty, and Render then shows an empty tile.
  if (node_.Get() == nullptr || node_->GetConnection().Get() == nullptr) return {};
  const Connection& connection = *node_->GetConnection();
  const HostID& host = connection.GetHostID();
  const std::string address = TileEscaped(host.GetIPAddressText());
  const std::string port = TileEscaped(host.GetPort().GetValueText());
  const std::string font = TileEscaped(GetConfigurationManager().GetViewOptions().GetFontName());
  const SharedPtr<ServerAuthentication> authentication = connection.GetAuthentication();
  const std::string mode =
      TileEscaped(ServerAuthenticationModeText(authentication.Get() != nullptr ? authentication->GetType() : -1));
  // The borders keep their thickness and only change colour, so hovering does not alter the tile's
  // size.
  const char* outer = hovered_ ? "B4B4B4" : "FFFFFF";
  const char* inner = hovered_ ? "6B6D6B" : "B4B4B4";
  const char* band = selected_ ? "C0DDFC" : "FFFFFF";

  // The line is 6 shorter than the page because three borders of 1 take up space on both sides.
  std::string markup = FormatText(kTileTitle, kPageWidth, outer, outer, inner, band, static_cast<int>(kTitleIcon),
                                  address.c_str(), port.c_str(), kTileTitleFontSize, font.c_str(), kPageWidth - 6);
  markup += FormatText(kTileGridStart, kCaptionColumnWidth, kValueColumnWidth);
  struct Row {
    const char* format;
    const char* label;
    // A reference, so the strings named in the rows below must live as long as the array; they are
    // locals of this function.
    const std::string& value;
  };
  const Row rows[] = {{kTilePlainRow, "Address", address}, {kTileWrappedRow, "Port", port}, {kTileWrappedRow, "Status", mode}};
  // The count comes from the array, so the definitions always match the rows written after them.
  for (size_t i = 0; i < std::size(rows); ++i) markup += "<RowDefinition MinHeight='20'/>";
  markup += "</Grid.RowDefinitions>";
  for (size_t i = 0; i < std::size(rows); ++i) {
    const int row = static_cast<int>(i);
    markup += FormatText(rows[i].format, row, kTileRowFontSize, font.c_str(), rows[i].label, row, kTileRowFontSize,
                         font.c_str(), rows[i].value.c_str());
  }
  markup += "</Grid>";
  markup += FormatText(kTileTaskStrip, 20, "ffffff", "CDE6F7");
  for (const TileTileTask& task : kTileTasks) {
    markup += FormatText(kTileTaskIcon, task.margin, TileEscaped(GetLocalizationManager().GetText(task.tooltipKey)).c_str(),
                         task.image, task.task);
  }
  return markup + kTileEnd;
}

void StorageTileItem::Render(bool selected) {
  // A tile without a node is never marked as selected, whatever the caller asks.
  selected_ = selected && node_.Get() != nullptr;
  SetMarkupText(node_.Get() != nullptr ? BuildMarkup() : std::string());
}

ui::Size StorageTileItem::CalcSize() {
  // The markup is built afresh from the current node, so the size is right even before the first
  // Render; ArrangeTiles depends on that.
  return ui::markup::MeasureMarkup(BuildMarkup(), kUnlimited, kUnlimited, &context());
}

void StorageTileItem::BeforeMarkupPointer(uint32_t message, ui::Point) {
  // The position is ignored, so a press anywhere on the tile counts as a click on it, the task
  // icons included.
  if (message == ui::msg::kLButtonDown) {
    if (controller_ != nullptr) controller_->OnTileClicked(this);
  } else if (message == ui::msg::kMouseMove && !hovered_) {
    hovered_ = true;
    Render(selected_);
  } else if (message == ui::msg::kMouseLeave && hovered_) {
    hovered_ = false;
    Render(selected_);
  }
}
