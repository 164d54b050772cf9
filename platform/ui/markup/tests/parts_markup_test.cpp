/*
 * Builds the markup of a properties pane, a message pop-up, a storage diagram and report cells,
 * and checks boxes, pixels and clicks after the real controls have taken it in. The builders
 * return one markup string from a few sizes and texts; a test gives it to a control or document,
 * finds elements by name and compares their bounds with sums of margins, borders and column
 * widths. Line heights come from the font at run time. Screenshots are written to disk, and some
 * are read back to compare colours. Layout has to come before positions are read or pointer input
 * is sent.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/markup/escape.h"
#include "platform/ui/markup/markup_control.h"
#include "platform/ui/markup/popup_renderer.h"
#include "platform/ui/markup/tests/markup_test_support.h"
#include "platform/ui/markup/text_block.h"
#include "platform/ui/popup/popup_control.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/screenshot.h"

// The markup texts that the console's panes, pop-ups, wizard controls and lists build, with
// the layout and the reactions the console relies on.

namespace ui {
namespace {

using markup::Element;
using markup::EventArgs;
using markup::MarkupEvent;
using markup::test_support::Centre;
using markup::test_support::Click;
using markup::test_support::HostWindow;
using markup::test_support::ScreenshotPath;
using markup::test_support::SendMouse;

// Gives the height the layout is expected to reserve for one line, from ascent and descent without
// leading. It needs a running application, because Qt's font metrics do.
int LineHeight(int pixels) {
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(pixels);
  const QFontMetricsF metrics(font);
  // Fractions round up, so 15.3 becomes 16. The tiny subtraction keeps a sum that is whole but for
  // floating-point noise, such as 16.0000000001, from becoming 17.
  return static_cast<int>(std::ceil(metrics.ascent() + metrics.descent() - 1e-6));
}

// The fatal check leaves only this function, not the test that called it. A missing element is
// reported and the caller goes on, so a caller that needs the pointer itself must check it
// separately.
void ExpectBox(const Element* e, const Rect& expected) {
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->bounds(), expected) << e->type_name() << " " << e->name() << ": " << e->bounds().left << ","
                                   << e->bounds().top << " - " << e->bounds().right << "," << e->bounds().bottom;
}

// The first element of `type` below `from`, depth first.
Element* FirstOfType(Element* from, std::string_view type) {
  if (from == nullptr) return nullptr;
  if (from->type_name() == type) return from;
  for (size_t i = 0; i < from->child_count(); ++i) {
    if (Element* found = FirstOfType(from->child(i), type)) return found;
  }
  return nullptr;
}

// The properties pane's markup for one page: a titled group of rows and a titled group with
// a link and a progress bar row, as the pane writes them.
std::string PropertiesPane(int pane_width) {
  // For a pane 700 pixels wide this is 690, used for the separators and for the value column
  // alike. It is more than the 678 pixels that the frame and margins leave free.
  const int w = pane_width - 10;
  const std::string grid_head = "<Grid Margin = '5,0,0,0' VerticalAlignment='Center'>  <Grid.ColumnDefinitions>    "
                                "<ColumnDefinition Width='188'/>    <ColumnDefinition Width='" + std::to_string(w) +
                                "'/>    <ColumnDefinition />  </Grid.ColumnDefinitions><Grid.RowDefinitions>";
  // 690 - 188 - 50 gives values 452 pixels wide.
  const std::string value_width = std::to_string(w - 188 - 50);
  auto label = [](int row, const std::string& caption) {
    return "<Border Grid.Column='0' Grid.Row='" + std::to_string(row) +
           "'><TextBlock Margin = '0,0,30,0' TextWrapping='Wrap' FontWeight='Normal' Text=\"" + caption + "\"/></Border>";
  };
  // The text goes in as it is, so the caller has to pass it escaped already. Foreground is written
  // twice on purpose of the format: the parser lets the last one hold, so values show in #646464.
  auto value = [&](int row, const std::string& text) {
    return "<Border Grid.Column='1' Grid.Row='" + std::to_string(row) +
           "'><TextBlock HorizontalAlignment='Left' MinWidth='200' Width='" + value_width +
           "' Foreground='Gray' TextWrapping='Wrap' Foreground='#646464'>" + text + "</TextBlock></Border>";
  };
  // The font set here through TextBlock.FontFamily and TextBlock.FontSize reaches the text blocks
  // below that name none, such as the labels and the '40%'.
  std::string markup = "<Page><Border Padding='0' BorderThickness='1' BorderBrush='#B4B4B4'>"
                       "<StackPanel Margin='10,10,10,10' TextBlock.FontFamily='Segoe UI' TextBlock.FontSize='12'>";
  markup += "<TextBlock Name='general' Margin = '0,9,0,0' FontSize='12' FontFamily='Segoe UI' Foreground='#000000'>"
            "GENERAL</TextBlock>";
  markup += "<Border Name='separator' Margin = '0,0,0,5' Height='1' Background='#B4B4B4' Width='" + std::to_string(w) +
            "' HorizontalAlignment='Left'/>";
  markup += grid_head + "<RowDefinition MinHeight='20'/><RowDefinition MinHeight='20'/></Grid.RowDefinitions>";
  markup += label(0, "Address") + value(0, "192.168.0.7");
  // A value from the server: the pane writes "&" as "and" and escapes the angle brackets.
  markup += label(1, "Server Name") + value(1, "node and &lt;b&gt;");
  markup += "</Grid>";
  // The title takes an Auto column and the link gets the rest, so its right-aligned text ends at
  // the right edge of the group whatever the title's width is.
  markup += "<Grid Margin = '0,8,0,0'><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition/>"
            "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition /></Grid.RowDefinitions><StackPanel Grid.Column = '0'>"
            "<TextBlock FontSize='12' TextAlignment='Left' FontFamily='Segoe UI' Foreground='#000000' Text=\"STORAGE\"/>"
            "</StackPanel><StackPanel Grid.Column = '1'><TextBlock Name='extend' TextAlignment='Right'>"
            "<Hyperlink Foreground='#0045AA' Tag='34118'>Extend...</Hyperlink></TextBlock></StackPanel></Grid>";
  markup += "<Border Margin = '0,0,0,5' Height='1' Background='#B4B4B4' Width='" + std::to_string(w) +
            "' HorizontalAlignment='Left'/>";
  markup += grid_head + "<RowDefinition MinHeight='20'/></Grid.RowDefinitions>" + label(0, "Used") +
            "<Border Name='used' Grid.Column='1' Grid.Row='0'>";
  // The progress bar that a row carries as its value, at 40 %.
  markup += "<Canvas >  <Border Height='16' Width='102' BorderBrush='#BBBBBB' BorderThickness='1'>    <Border.Background>"
            "      <LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'>        <GradientStop Color='#EEEEEE' Offset='0'/>"
            "        <GradientStop Color='#FFFFFF' Offset='2'/>      </LinearGradientBrush>    </Border.Background>    "
            "<StackPanel Orientation='Horizontal'>      <Border Name='bar' Height='16' Width='40' BorderThickness='0'>"
            "        <Border.Background>           <LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'>             "
            "<GradientStop Color='#69922b' Offset='1'/>             <GradientStop Color='#88c726' Offset='.2'/>           "
            "</LinearGradientBrush>        </Border.Background>      </Border>    </StackPanel>  </Border>  "
            "<Border Name='label' Width='99'>    <TextBlock HorizontalAlignment='Center' VerticalAlignment='Center' "
            "Text='40%' Foreground='#333333'/>  </Border></Canvas>";
  markup += "</Border></Grid></StackPanel></Border></Page>";
  return markup;
}

TEST(PartsMarkup, APropertiesPaneLaysOutItsGroupsRowsAndProgressBar) {
  HostWindow host({720, 320});
  MarkupControl pane;
  ASSERT_TRUE(pane.Create(&host, 1166, "", Rect::FromSize(0, 0, 700, 300), cs::kTabStop));
  testing::Activate(host);
  pane.SetMarkupText(PropertiesPane(700));
  Element* root = pane.GetMarkupElement();
  ASSERT_NE(root, nullptr);
  // Read only now, when the host window and with it the application exist.
  const int h12 = LineHeight(12);

  // The frame (1), the margins (10), the title's top margin (9).
  ExpectBox(root->FindName("general"), Rect::FromSize(11, 20, 678, h12));
  // The separator keeps its own Width of 690 though the panel offers 678; a given width is not cut
  // to the space there is. It starts right under the title, having no top margin.
  ExpectBox(root->FindName("separator"), Rect::FromSize(11, 20 + h12, 690, 1));
  // The rows: labels in the 188-pixel column from the grid's left margin, values after it;
  // each row at least 20 pixels high.
  Element* grid = root->FindName("separator")->parent()->child(2);
  // The title's top and height, the separator's 1 pixel and its bottom margin of 5.
  const int rows_top = 20 + h12 + 1 + 5;
  ASSERT_NE(grid, nullptr);
  // The cells follow the order of the markup, label and value in turn: children 0 and 1 are row 0,
  // children 2 and 3 row 1. The left edge is 11 plus the grid's margin of 5.
  ExpectBox(grid->child(0), Rect::FromSize(16, rows_top, 188, std::max(20, h12)));
  // 16 + 188 is 204. The cell is as wide as its column, 690, while the text block inside it,
  // checked next, has the 452 of its own Width.
  ExpectBox(grid->child(1), Rect::FromSize(204, rows_top, 690, std::max(20, h12)));
  ExpectBox(grid->child(1)->child(0), Rect::FromSize(204, rows_top, 452, std::max(20, h12)));
  ExpectBox(grid->child(2), Rect::FromSize(16, rows_top + std::max(20, h12), 188, std::max(20, h12)));
  // The escaped brackets come back as plain characters and have not turned into an element.
  EXPECT_EQ(grid->child(3)->GetText(), "node and <b>");

  // The progress bar: 40 pixels of green inside the 102-pixel frame, its label over it.
  Element* used = root->FindName("used");
  const Rect cell = used->bounds();
  EXPECT_EQ(cell.left, 204);
  // The frame's border moves the bar by one pixel each way, from 204 to 205. Its Height of 16
  // holds although the frame has only 14 pixels inside.
  ExpectBox(root->FindName("bar"), Rect::FromSize(205, cell.top + 1, 40, 16));
  // The label is a child of the Canvas, not of the frame, so no border shifts it. It has a Width
  // but no Height and is therefore as high as its line of text.
  ExpectBox(root->FindName("label"), Rect::FromSize(204, cell.top, 99, h12));

  // The group's link sits at the right of its title line and answers with its Tag.
  std::vector<std::string> tags;
  // The handler belongs to the pane's context and not to one link, so the sender's Tag has to tell
  // which link was clicked. The list is captured by reference and must exist as long as clicks can
  // arrive.
  pane.context().AddHandler(MarkupEvent::kHyperlinkClick, [&tags](Element& sender, EventArgs&) { tags.push_back(sender.tag()); });
  auto* extend = dynamic_cast<markup::TextBlock*>(root->FindName("extend"));
  ASSERT_EQ(extend->line_count(), 1u);
  // 11 + 678, the right edge of the space inside frame and margin.
  EXPECT_EQ(extend->line_bounds(0).right, 689);
  Click(pane, Centre(extend->line_bounds(0)));
  EXPECT_EQ(tags, std::vector<std::string>{"34118"});

  const std::string path = ScreenshotPath("properties_pane");
  ASSERT_TRUE(testing::SaveScreenshot(pane, path));
  // A fixed pixel format, so that the colours compared below do not depend on how the file stored
  // them.
  const QImage shot = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixelColor(0, 150), QColor(0xB4, 0xB4, 0xB4));  // the pane's frame
  // The bar spans x from 205 to 245, and 225 is its middle, to the left of the centred '40%'. The
  // row lies 11 pixels into the bar, where the two gradient colours are mixed.
  const QColor green = shot.pixelColor(225, cell.top + 12);
  // A margin instead of an exact colour, since the gradient blends: green leads red by 63 in
  // #88c726 and by 41 in #69922b, so a mix of the two stays above 40.
  EXPECT_GT(green.green(), green.red() + 40);
  EXPECT_GT(green.green(), green.blue() + 40);
}

// The pop-up's markup for a message, as the notification manager writes it.
std::string PopupMarkup(int box_height, const std::string& message) {
  // The message is escaped here, so callers pass it as plain text, unlike the values of the
  // properties pane. The height is fixed by the caller, who has to measure the message first.
  return "<Border Height='" + std::to_string(box_height) +
         "' VerticalAlignment='Top' BorderThickness='1' BorderBrush='#f35e5e' Background='#ffffff'>"
         "<StackPanel TextBlock.FontFamily='Segoe UI'><Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/>"
         "<ColumnDefinition Width='Auto'/><ColumnDefinition MinWidth='10'/></Grid.ColumnDefinitions><Grid.RowDefinitions>"
         "<RowDefinition Height='Auto'/><RowDefinition/></Grid.RowDefinitions><StackPanel Grid.Column='0' Grid.Row='0'>"
         "<Image Name='icon' Margin='5,5,0,0' Source ='33922'/></StackPanel><StackPanel Grid.Column='1'><Grid>"
         "<Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/></Grid.ColumnDefinitions><Grid.RowDefinitions>"
         "<RowDefinition Height='Auto'/> <RowDefinition Height='Auto'/><RowDefinition /> </Grid.RowDefinitions>"
         "<StackPanel Grid.Row='0'><TextBlock Name='title' Margin='5,5,0,0' FontSize='14' >Lumivane Management Console"
         "</TextBlock></StackPanel><StackPanel Grid.Row='1'><TextBlock Name='message' FontSize='12' MinWidth='250' "
         "MaxWidth='550' Margin='5,5,0,0' TextWrapping='Wrap'>" + markup::EscapeText(message) +
         "</TextBlock></StackPanel></Grid></StackPanel></Grid></StackPanel></Border>";
}

TEST(PartsMarkup, APopUpMeasuresItsMessageAndShowsIconTitleAndText) {
  testing::TestApplication();
  // Quotes, angle brackets and an ampersand in one text: it can come back unchanged from GetText
  // below only if escaping and parsing undo each other.
  const std::string message = "Device \"img1\" on <node1> is not synchronized & needs attention";
  // The measuring markup, at 529 pixels and unlimited height.
  const Size measured = markup::MeasureMarkup(
      "<TextBlock FontFamily='Segoe UI' Width='529' TextWrapping='Wrap'>" + markup::EscapeText(message) + "</TextBlock>",
      529, 2147483647);
  // One line high, so the message fits 529 pixels without wrapping. The measuring markup names no
  // FontSize, so this also shows that text is 12 pixels by default.
  EXPECT_EQ(measured.height, LineHeight(12));
  const int box_height = measured.height + 45;

  // The rectangle is 50 high, less than box_height, which is the text's height plus 45. The root
  // must still get its full Height, as the last check of this group shows.
  markup::test_support::LaidOut laid_out(PopupMarkup(box_height, message), Rect::FromSize(0, 0, 600, 50));
  // Border 1 and margin 5 put the icon at 6.
  ExpectBox(laid_out.document.FindName("icon"), Rect::FromSize(6, 6, 32, 32));
  // The icon column is Auto and so 37 wide, the margin of 5 and the image's 32; with the border of
  // 1 and the title's margin of 5 that gives 43. The width is taken from the box itself, because
  // it depends on the font and is not under test.
  ExpectBox(laid_out.document.FindName("title"), Rect::FromSize(43, 6, laid_out.Box("title").Width(), LineHeight(14)));
  EXPECT_EQ(laid_out.Box("message").left, 43);
  // Below the title, which starts at 6, plus the message's own top margin of 5.
  EXPECT_EQ(laid_out.Box("message").top, 6 + LineHeight(14) + 5);
  EXPECT_EQ(laid_out.document.FindName("message")->GetText(), message);
  EXPECT_EQ(laid_out.document.root()->bounds().Height(), box_height);

  // The pop-up itself, with the renderer installed.
  markup::InstallPopupMarkupRenderer();
  HostWindow owner({200, 100});
  auto popup = std::make_unique<PopupControl>();
  // Without an animation the picture taken right after Show holds the final state.
  popup->SetAnimation(PopupAnimation::kNone);
  PopupItem item;
  item.rect = Rect::FromSize(0, 0, 600, 50);
  item.markup = PopupMarkup(box_height, message);
  popup->AddItem(item);
  // The item was added 50 pixels high and takes on the height of its markup here. The pop-up
  // window is sized separately a little further on, so both have to be set to the same height.
  popup->FitItemToContent(0);
  EXPECT_EQ(popup->GetItem(0).rect.Height(), box_height);
  popup->SetPopupSize({600, box_height});
  ASSERT_TRUE(popup->Show(&owner));
  const std::string path = ScreenshotPath("popup");
  ASSERT_TRUE(testing::SaveScreenshot(*popup, path));
  const QImage shot = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  // The left border, halfway down, away from the corners.
  EXPECT_EQ(shot.pixelColor(0, box_height / 2), QColor(0xf3, 0x5e, 0x5e));
  // The icon starts at (6,6), so this is 2 pixels into it, and (34,34) is 28 pixels into it, near
  // the opposite corner.
  EXPECT_EQ(shot.pixelColor(8, 8), QColor(0, 0, 255));     // the icon's blue quarter
  EXPECT_EQ(shot.pixelColor(34, 34), QColor(255, 0, 0));   // and its red rest
}

// The storage diagram of the wizard: used and image space as one bar 455 pixels wide.
std::string StorageDiagram(const std::string& title, const std::string& free_line, int filled) {
  // The title and the free line go in unescaped, so callers escape what may hold special
  // characters. The filled part is 14 high, the frame's 16 less its border of 1 above and below,
  // and starts at the left because its panel is horizontal.
  return "<Page ><StackPanel TextBlock.FontFamily='Segoe UI' Background='{x:Static SystemColors.ControlBrush}' >"
         "<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='465'/><ColumnDefinition Width='Auto'/></Grid.ColumnDefinitions>"
         "<StackPanel Grid.Column = '1'></StackPanel><StackPanel Grid.Column = '0'>"
         "<TextBlock Name='title' Margin = '3,0,0,0'  FontSize='14' >" + title + "</TextBlock>"
         "<TextBlock Name='free' Margin = '3,0,0,0' FontSize='14' >" + free_line + "</TextBlock>"
         "<Canvas Name='canvas'><Border Name='frame' Height='16' Width='455' BorderBrush='#BBBBBB' BorderThickness='1' CornerRadius='1'>"
         "<Border.Background><LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'><GradientStop Color='#454d4b' Offset='0'/>"
         "<GradientStop Color='#FFFFFF' Offset='2'/></LinearGradientBrush></Border.Background>"
         "<StackPanel Orientation='Horizontal'><Border Name='filled' Height='14' Width='" + std::to_string(filled) +
         "'  CornerRadius='1'><Border.Background><LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'>"
         "<GradientStop Color='#2680bf' Offset='1'/><GradientStop Color='#6F99CA' Offset='.2'/></LinearGradientBrush>"
         "</Border.Background></Border></StackPanel></Border></Canvas></StackPanel></Grid></StackPanel></Page>";
}

TEST(PartsMarkup, AStorageDiagramDrawsItsBarAtTheUsedShare) {
  HostWindow host({520, 120});
  MarkupControl diagram;
  ASSERT_TRUE(diagram.Create(&host, 4020, "", Rect::FromSize(0, 0, 480, 80), 0));
  testing::Activate(host);
  // 100 GB in all, 40 free, 10 in the image: 50 + 10 of 100 GB on 455 pixels, each share cut
  // to whole pixels.
  const double bytes_per_pixel = 100.0 / 455;
  // 50 GB is 227.5 pixels and 10 GB is 45.5; cut one by one they give 227 + 45 = 272, while 60 GB
  // taken at once would be 273. The max gives even a tiny image one visible pixel.
  const int filled = static_cast<int>(50 / bytes_per_pixel) + std::max(1, static_cast<int>(10 / bytes_per_pixel));
  ASSERT_EQ(filled, 272);
  diagram.SetMarkupText(StorageDiagram(markup::EscapeText("Device storage (node1)"), "40 GB free of 100 GB", filled));
  Element* root = diagram.GetMarkupElement();
  const int h14 = LineHeight(14);
  // The column is 465 wide and the margin takes 3 on the left, which leaves 462.
  ExpectBox(root->FindName("title"), Rect::FromSize(3, 0, 462, h14));
  ExpectBox(root->FindName("free"), Rect::FromSize(3, h14, 462, h14));
  ExpectBox(root->FindName("frame"), Rect::FromSize(0, 2 * h14, 455, 16));
  // One pixel in from the frame on the left and at the top, and as wide as computed, with no
  // stretching to the frame's 453 pixels inside.
  ExpectBox(root->FindName("filled"), Rect::FromSize(1, 2 * h14 + 1, 272, 14));

  const std::string path = ScreenshotPath("storage_diagram");
  ASSERT_TRUE(testing::SaveScreenshot(diagram, path));
  const QImage shot = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  // The filled part ends at x = 273, so 100 lies within it and 400 in the empty rest of the
  // 455-pixel frame. Both points are at half height, clear of the border.
  const QColor used = shot.pixelColor(100, 2 * h14 + 8);
  const QColor rest = shot.pixelColor(400, 2 * h14 + 8);
  // Blue leads red by 153 in one gradient colour and by 91 in the other, so 50 holds wherever the
  // row falls between them.
  EXPECT_GT(used.blue(), used.red() + 50);                  // the blue filled part
  EXPECT_LT(std::abs(rest.red() - rest.blue()), 20);         // the grey frame's inside
}

// Another control (a report with a header) that draws markup into its cells and hands the
// pointer to the cell under it, as the report control and the status bar do.
class CellsWidget : public QWidget {
 public:
  // The document is held by pointer, so it stays at its address when the vector grows and moves
  // its cells.
  struct Cell {
    Rect rect;
    std::unique_ptr<markup::MarkupDocument> document;
  };

  CellsWidget() {
    // Without tracking Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    resize(420, 90);
  }
  void AddCell(const markup::MarkupContext& context, const Rect& rect, const std::string& markup) {
    Cell cell{rect, std::make_unique<markup::MarkupDocument>(context)};
    cell.document->SetMarkup(markup);
    // Set after the markup, so filling a cell does not count as a repaint. The callback holds the
    // widget and not the cell, which is moved into the vector on the next line.
    cell.document->SetInvalidateCallback([this] { update(); ++repaints; });
    cells.push_back(std::move(cell));
  }
  std::vector<Cell> cells;
  int repaints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Background and header band come first, because the cells paint over them and their markup
    // sets no background of its own.
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(0, 0, width(), 25, QColor(0xF0, 0xF0, 0xF0));  // the header's own look
    // The same rectangle serves for painting, layout and hit tests, all in the widget's
    // coordinates, so pointer positions need no conversion.
    for (Cell& cell : cells) cell.document->Paint(painter, cell.rect);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const Point p{static_cast<int>(event->position().x()), static_cast<int>(event->position().y())};
    // Every cell hears of every move: the one under the pointer gets the position, the others a
    // leave. That is how a link loses its underline when the pointer goes straight from one cell
    // to another.
    for (Cell& cell : cells) {
      if (cell.rect.Contains(p)) {
        // Layout goes first, so that the position is tested against boxes that match the cell's
        // rectangle.
        cell.document->Layout(cell.rect);
        cell.document->MouseMove(p);
      } else {
        cell.document->MouseLeave();
      }
    }
  }
  void mousePressEvent(QMouseEvent* event) override { Route(event, true); }
  void mouseReleaseEvent(QMouseEvent* event) override { Route(event, false); }

 private:
  // Press and release take the same path and differ only in the last call. Unlike moves, they
  // reach only the cell that contains the point; the others are not told.
  void Route(QMouseEvent* event, bool down) {
    const Point p{static_cast<int>(event->position().x()), static_cast<int>(event->position().y())};
    for (Cell& cell : cells) {
      if (!cell.rect.Contains(p)) continue;
      cell.document->Layout(cell.rect);
      down ? cell.document->MouseDown(p, markup::MouseButton::kLeft) : cell.document->MouseUp(p, markup::MouseButton::kLeft);
    }
  }
};

// Goes right after the opening Page tag of a cell's markup. It applies to Hyperlinks without their
// naming it: no underline at rest, and one while IsMouseOver is true.
const char kHoverStyle[] =
    "<Page.Resources><Style x:Key='{x:Type Hyperlink}' TargetType='Hyperlink'><Setter Property='TextDecorations' Value=''/>"
    "<Style.Triggers><Trigger Property='IsMouseOver' Value='True'><Trigger.Setters><Setter Property='TextDecorations' "
    "Value='Underline'/></Trigger.Setters></Trigger></Style.Triggers></Style></Page.Resources>";

TEST(PartsMarkup, ReportCellsAndColumnHeadersUnderlineTheirLinkOnHoverAndAnswerClicks) {
  testing::TestApplication();
  // Two contexts keep the handlers apart, so a click in the header cannot reach the rows' handler.
  // Both are declared before the report and are therefore destroyed after its documents.
  markup::MarkupContext header_context;
  markup::MarkupContext rows_context;
  std::vector<std::string> header_clicks;
  int row_clicks = 0;
  header_context.AddHandler(MarkupEvent::kHyperlinkClick,
                            [&header_clicks](Element& sender, EventArgs&) { header_clicks.push_back(sender.tag()); });
  rows_context.AddHandler(MarkupEvent::kHyperlinkClick, [&row_clicks](Element&, EventArgs&) { ++row_clicks; });

  CellsWidget report;
  // The leading blank and the punctuation are deliberate test data: the Tag has to come back from
  // the click exactly as it went in, which the comparison at the end checks.
  const std::string host = " node1 ( 10.0.0.1 ) : 3261";
  report.AddCell(header_context, Rect::FromSize(200, 0, 220, 25),
                 std::string("<Page>") + kHoverStyle +
                     "<StackPanel Height='20' HorizontalAlignment='Center' VerticalAlignment='Bottom'>"
                     "<TextBlock FontFamily='Segoe UI' FontSize='12'><Hyperlink Name='column' Tag='" + markup::EscapeText(host) +
                     "'>node1</Hyperlink></TextBlock></StackPanel></Page>");
  report.AddCell(rows_context, Rect::FromSize(0, 25, 200, 25),
                 std::string("<Page>") + kHoverStyle +
                     "<StackPanel Height='25'><TextBlock Margin='4,2,0,0' FontFamily='Segoe UI' FontSize='14' "
                     "HorizontalAlignment='Left'><Hyperlink Name='cell'>" + markup::EscapeText("storage <1>") +
                     "</Hyperlink></TextBlock></StackPanel></Page>");
  report.show();
  // Lets the pending show and paint events run before positions and repaints are looked at.
  QApplication::processEvents();

  markup::MarkupDocument& header = *report.cells[0].document;
  markup::MarkupDocument& cell = *report.cells[1].document;
  // The links' boxes are read just below, and laying out here provides them whether or not a paint
  // has happened yet.
  header.Layout(report.cells[0].rect);
  cell.Layout(report.cells[1].rect);
  Element* column_link = header.FindName("column");
  Element* cell_link = cell.FindName("cell");
  // Expects a link that sits directly in a text block and is already laid out, since the first of
  // its boxes is taken without a check.
  auto link_centre = [](Element* link) {
    return Centre(dynamic_cast<markup::TextBlock*>(link->parent())->InlineBounds(*link).front());
  };
  const Point over_column = link_centre(column_link);
  const Point over_cell = link_centre(cell_link);
  // The header's link is centred at the bottom of its cell.
  EXPECT_EQ(column_link->parent()->parent()->bounds().bottom, 25);
  // The header cell starts at 200 and is 220 wide, so its middle is 310; one pixel is allowed for
  // rounding.
  EXPECT_NEAR(over_column.x, 310, 1);

  EXPECT_EQ(column_link->GetInt(markup::Property::kTextDecorations, -1), 0);
  SendMouse(&report, QEvent::MouseMove, over_column);
  EXPECT_EQ(column_link->GetInt(markup::Property::kTextDecorations, -1), markup::kUnderline);
  // At least one, since the exact number of repaint requests is up to the document. It shows that
  // the hover reached the widget's callback.
  EXPECT_GE(report.repaints, 1);
  const QImage hovered = report.grab().toImage();
  hovered.save(QString::fromStdString(ScreenshotPath("report_header_hover")));

  SendMouse(&report, QEvent::MouseMove, over_cell);
  // The header got no move of its own this time; the leave that mouseMoveEvent sends to cells away
  // from the pointer has taken the underline back.
  EXPECT_EQ(column_link->GetInt(markup::Property::kTextDecorations, -1), 0);
  EXPECT_EQ(cell_link->GetInt(markup::Property::kTextDecorations, -1), markup::kUnderline);
  EXPECT_EQ(cell_link->GetText(), "storage <1>");
  report.grab().save(QString::fromStdString(ScreenshotPath("report_cell_hover")));

  // A click needs both halves at the same point. The pointer was last over the row, so the header
  // gets its press here without a move before it.
  SendMouse(&report, QEvent::MouseButtonPress, over_column);
  SendMouse(&report, QEvent::MouseButtonRelease, over_column);
  SendMouse(&report, QEvent::MouseButtonPress, over_cell);
  SendMouse(&report, QEvent::MouseButtonRelease, over_cell);
  // One entry here and a count of one below: each click was answered once, and by the handler of
  // its own context.
  EXPECT_EQ(header_clicks, std::vector<std::string>{host});
  EXPECT_EQ(row_clicks, 1);
}

}  // namespace
}  // namespace ui
