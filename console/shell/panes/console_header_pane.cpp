/*
 * Turns the stored title, remark, caption line, icon number and separator flag into one markup
 * text. The setters and Localize change only the stored data, so the page calls Render after them,
 * and after a language change Localize must come first.
 */
#include "console/shell/panes/console_header_pane.h"

#include "console/shell/panes/pane_markup.h"
#include "platform/ui/images/image.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/escape.h"

ConsoleHeaderPane::ConsoleHeaderPane() : images_(std::make_unique<ui::ImageManager>()) {
  context().SetImageManager(images_.get());
}

// The window goes first, while the image manager its context points to still exists.
ConsoleHeaderPane::~ConsoleHeaderPane() { Destroy(); }

void ConsoleHeaderPane::SetHeaderText(const std::string& title, const std::string& remark) {
  title_ = title;
  remark_.clear();
  if (!remark.empty()) remark_ = remark;
}

void ConsoleHeaderPane::SetIcon(const ui::Image& icon) {
  if (!icon.IsNull()) images_->SetIcon(kIconNumber, icon);
}

void ConsoleHeaderPane::Localize() {
  // A title key outranks a title set directly: it stays stored, so the next Localize replaces
  // whatever SetTitle or SetHeaderText put there.
  if (!titleKey_.empty()) title_ = TranslatePaneText(titleKey_);
}

void ConsoleHeaderPane::Render() {
  if (!IsCreated()) return;
  const std::string title = ui::markup::EscapeText(title_);
  std::string remark;
  // The brackets belong to the remark, so an empty one leaves none behind: "Storage" with "2
  // hosts" reads "Storage (2 hosts)", without it just "Storage".
  if (!remark_.empty()) remark.append("(").append(ui::markup::EscapeText(remark_)).append(")");
  std::string markup = OpenFontStackPanel();
  markup.append(
      "<Grid Margin = '5,0,0,0' VerticalAlignment='Center'><Grid.ColumnDefinitions>"
      "<ColumnDefinition Width='Auto'/><ColumnDefinition Width='Auto'/><ColumnDefinition/>"
      "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition MinHeight='10'/><RowDefinition/>"
      "</Grid.RowDefinitions>");
  // SetIcon stores under kIconNumber only; a different icon number needs its own picture in
  // images().
  if (iconNumber_ != kNoIcon) {
    markup.append("<StackPanel Grid.Column='0' Grid.Row='0' VerticalAlignment='Center'><Image Source='")
        .append(std::to_string(static_cast<unsigned>(iconNumber_)))
        .append("'/></StackPanel>");
  }
  markup.append("<StackPanel Grid.Column='1' Grid.Row='0'>");
  if (!captionLine_.empty()) {
    markup.append(
        "<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition/>"
        "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition MinHeight='10'/><RowDefinition/>"
        "</Grid.RowDefinitions><StackPanel Grid.Column='0' Grid.Row='0'><TextBlock Margin='5,0,0,0' "
        "TextWrapping='Wrap' FontSize='12' FontWeight='Normal'>");
    markup.append(ui::markup::EscapeText(captionLine_));
    markup.append(
        "<Run FontSize='14'></Run></TextBlock></StackPanel><StackPanel Grid.Column='0' Grid.Row='1'>"
        "<TextBlock Margin='5,0,0,0' TextWrapping='Wrap' FontSize='18' FontWeight='Normal'>");
    markup.append(title).append(" <Run FontSize='14'>").append(remark).append("</Run></TextBlock></StackPanel></Grid>");
  } else {
    // Without a caption line the title gets a top margin of 16 in that line's place.
    markup.append("<TextBlock Margin='5,16,0,0' TextWrapping='Wrap' FontSize='18' FontWeight='Normal'>");
    markup.append(title).append(" <Run FontSize='14'>").append(remark).append("</Run></TextBlock>");
  }
  if (separator_) {
    // The line's length is the client width at this moment, written as a fixed number, so a
    // resized pane needs another Render.
    markup.append("<Border Margin = '0,0,0,0' Height='1' Background='#B4B4B4' Width='")
        .append(std::to_string(GetClientSize().width))
        .append("' HorizontalAlignment='Left'/>");
  }
  markup.append("</StackPanel></Grid></StackPanel>");
  SetMarkupText(markup);
}
