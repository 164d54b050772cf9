/*
 * Builds the markup of one row in a list of replication partners. A row is either a partner with
 * four texts and a state value, or a placeholder holding a link to add one; the constructor used
 * decides which. UpdateMarkup then turns the stored values into markup.
 */
#include "console/dialogs/replication/control_list_record.h"

#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

namespace {

// One state line of a row: its caption and value, both escaped.
std::string StateLine(const char* captionKey, const std::string& value) {
  return FormatText(
      "<TextBlock Margin='5, 0, 0, 0' Foreground='#646464' VerticalAlignment='Center' FontSize='12'>%s %s</TextBlock>",
      ui::markup::EscapeText(GetLocalizationManager().GetText(captionKey)).c_str(),
      ui::markup::EscapeText(value).c_str());
}

}  // namespace

// The single empty item is needed because UpdateMarkup writes into item 0.
ControlListRecord::ControlListRecord() : isPlaceholder_(true) {
  AddItem("");
  // The row only invites an action: it is never selected, by a click or by the keys.
  selectable = false;
}

// The order is fixed, since UpdateMarkup reads by index: 0 name, 1 sync status, 2 mode, 3
// connection.
ControlListRecord::ControlListRecord(const std::string& targetName, const std::string& syncStatus,
                                     const std::string& mode, const std::string& connection, int value)
    : texts_{targetName, syncStatus, mode, connection}, value_(value) {
  for (const std::string& text : texts_) AddItem(text);
}

const std::string& ControlListRecord::GetText(int column) const {
  // Static, so that a column outside 0 to 3, such as -1 or 4, can still return a valid reference.
  static const std::string kNone;
  return column >= 0 && column < 4 ? texts_[column] : kNone;
}

void ControlListRecord::UpdateMarkup() {
  std::string markup;
  if (isPlaceholder_) {
    markup = std::string("<StackPanel Height='50' HorizontalAlignment='Center' VerticalAlignment='Center'>") +
             "<TextBlock Margin='0,15,0,0'><Hyperlink Foreground='#0045AA' Tag='" + kAddPartnerTag +
             "'>Click to add replication partner</Hyperlink></TextBlock></StackPanel>";
  } else {
    // Escaped because the name goes into a quoted attribute.
    const std::string font = ui::markup::EscapeText(GetConfigurationManager().GetViewOptions().GetFontName());
    markup = FormatText("<StackPanel MaxHeight='65' TextBlock.FontFamily='%s'>", font.c_str());
    markup += "<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition Width='690'/>"
              "<ColumnDefinition Width='Auto' /></Grid.ColumnDefinitions>";
    // 0 picks the online icon, any other value the offline one.
    markup += FormatText("<StackPanel Grid.Column = '0'><Image Margin='5, 0, 5, 5' Source ='%u'/></StackPanel>",
                         value_ != 0 ? kOfflineIcon : kOnlineIcon);
    markup += FormatText("<StackPanel TextBlock.FontFamily='%s' Grid.Column = '1'>", font.c_str());
    markup += "<TextBlock Margin='5, 0, 0, 0' VerticalAlignment='Center' TextWrapping='Wrap' FontSize='15'>" +
              ui::markup::EscapeText(texts_[0]) + "</TextBlock>";
    markup += StateLine("IDS_HA_DEVICE_PARTNER_CONNECTION", texts_[3]);
    // An empty sync status drops its line; connection and mode keep theirs even when empty.
    if (!texts_[1].empty()) markup += StateLine("IDS_HA_DEVICE_PARTNER_SYNCH_STATUS", texts_[1]);
    markup += StateLine("IDS_HA_DEVICE_PARTNER_MODE", texts_[2]);
    markup += "</StackPanel></Grid></StackPanel>";
  }
  // The whole row is drawn by item 0; the other items get no markup here.
  GetItem(0)->markup = markup;
}
