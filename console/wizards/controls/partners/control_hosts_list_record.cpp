#include "console/wizards/controls/partners/control_hosts_list_record.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/ui/markup/escape.h"

namespace {

// The host icon of every row.
constexpr int kHostIcon = 223;
// What the row keeps beside the text column: the icon and the margins.
constexpr int kIconColumnWidth = 105;

// One grey line of captions and values, each escaped, joined by blanks.
std::string GreyLine(std::initializer_list<std::string_view> texts) {
  std::string line = "<TextBlock VerticalAlignment='Center' Foreground='Gray'>";
  bool first = true;
  for (std::string_view text : texts) {
    if (!first) line.append(" ");
    line.append(ui::markup::EscapeText(text));
    first = false;
  }
  return line.append("</TextBlock>");
}

}  // namespace

ControlHostsListRecord::ControlHostsListRecord(std::string title, std::string address,
                                               std::string port, std::string authentication,
                                               std::string rowNumber, bool preset, bool editable)
    : title_(std::move(title)),
      address_(std::move(address)),
      port_(std::move(port)),
      authentication_(std::move(authentication)),
      rowNumber_(std::move(rowNumber)),
      preset_(preset),
      editable_(editable) {
  AddItem(rowNumber_);
  AddItem(port_);
  AddItem(authentication_);
  if (!editable_) text_color = kFixedRowText;
}

void ControlHostsListRecord::BuildMarkup(int listWidth, const HostRowCaptions& captions) {
  std::string markup =
      "<StackPanel><Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/>"
      "<ColumnDefinition Width='";
  markup.append(std::to_string(listWidth - kIconColumnWidth));
  markup.append("'/><ColumnDefinition Width='Auto' /></Grid.ColumnDefinitions>");
  markup.append("<StackPanel Grid.Column = '0'><Image Margin='5, 10, 5, 5' Source ='res://#");
  markup.append(std::to_string(kHostIcon)).append("'/></StackPanel>");
  markup.append("<StackPanel Grid.Column = '1'>");
  // A row that cannot be edited shows its title in the grey of its other texts.
  markup.append(editable_ ? "<TextBlock VerticalAlignment='Center' FontWeight='Bold' >"
                          : "<TextBlock VerticalAlignment='Center' FontWeight='Bold' Foreground='Gray'>");
  markup.append(ui::markup::EscapeText(title_)).append("</TextBlock>");
  if (!address_.empty() && !port_.empty()) {
    markup.append(GreyLine({captions.address, address_, captions.port, port_}));
  } else if (!address_.empty()) {
    markup.append(GreyLine({captions.address, address_}));
  } else if (!port_.empty()) {
    markup.append(GreyLine({captions.port, port_}));
  }
  if (!authentication_.empty()) markup.append(GreyLine({captions.authentication, authentication_}));
  markup.append("</StackPanel></Grid></StackPanel>");
  GetItem(kShownItem)->markup = markup;
}
