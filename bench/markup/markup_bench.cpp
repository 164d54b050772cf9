// Parsing and laying out a properties page of 500 markup elements (groups of caption and value
// rows in grids, with links, as the console's panes write them) under the offscreen platform.
// Prints the time per page for parsing, for a layout of a parsed page, for both, and for the
// new layout after an in-place change of one value.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/os/option_reader.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/test_application.h"

namespace {

using Clock = std::chrono::steady_clock;

// A page of `groups` groups of `rows` rows; returns the markup and counts its elements.
std::string Page(int groups, int rows, int& elements) {
  std::string markup = "<Page><Page.Resources><Style x:Key='{x:Type Hyperlink}' TargetType='Hyperlink'>"
                       "<Setter Property='TextDecorations' Value=''/><Style.Triggers><Trigger Property='IsMouseOver' "
                       "Value='True'><Trigger.Setters><Setter Property='TextDecorations' Value='Underline'/>"
                       "</Trigger.Setters></Trigger></Style.Triggers></Style></Page.Resources>"
                       "<Border Padding='0' BorderThickness='1' BorderBrush='#B4B4B4'><ScrollViewer VerticalScrollBarVisibility ='Auto'>"
                       "<StackPanel Margin='10,10,10,10' TextBlock.FontFamily='Segoe UI' TextBlock.FontSize='12'>";
  elements = 4;
  for (int g = 0; g < groups; ++g) {
    markup += "<TextBlock Margin = '0,9,0,0' FontSize='12' Foreground='#000000'>GROUP " + std::to_string(g) + "</TextBlock>"
              "<Border Margin = '0,0,0,5' Height='1' Background='#B4B4B4' Width='930' HorizontalAlignment='Left'/>"
              "<Grid Margin = '5,0,0,0' VerticalAlignment='Center'><Grid.ColumnDefinitions><ColumnDefinition Width='188'/>"
              "<ColumnDefinition Width='600'/><ColumnDefinition /></Grid.ColumnDefinitions><Grid.RowDefinitions>";
    elements += 3;
    for (int r = 0; r < rows; ++r) markup += "<RowDefinition MinHeight='20'/>";
    markup += "</Grid.RowDefinitions>";
    for (int r = 0; r < rows; ++r) {
      const std::string row = std::to_string(r);
      markup += "<Border Grid.Column='0' Grid.Row='" + row + "'><TextBlock Margin = '0,0,30,0' TextWrapping='Wrap' "
                "Text=\"Caption " + row + "\"/></Border><Border Grid.Column='1' Grid.Row='" + row + "'>"
                "<TextBlock Name='v" + std::to_string(g) + "_" + row + "' HorizontalAlignment='Left' MinWidth='200' "
                "Width='550' TextWrapping='Wrap' Foreground='#646464'>value of row " + row + " in group " +
                std::to_string(g) + "</TextBlock></Border><Border Grid.Column='2' Grid.Row='" + row + "'>"
                "<TextBlock TextAlignment='Right'><Hyperlink Foreground='#0045AA' Tag='" + row + "'>Edit</Hyperlink>"
                "</TextBlock></Border>";
      elements += 8;  // three borders, three text blocks, a hyperlink and its run
    }
    markup += "</Grid>";
  }
  markup += "</StackPanel></ScrollViewer></Border></Page>";
  return markup;
}

double MicrosecondsPer(int rounds, const std::function<void()>& work) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < rounds; ++i) work();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  // No options: the figures come from fixed sizes.
  os::OptionReader reader("bench_markup");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::testing::TestApplication();
  int elements = 0;
  const std::string markup = Page(12, 5, elements);
  ui::markup::MarkupContext context;
  ui::markup::MarkupDocument document(context);
  const ui::Rect area = ui::Rect::FromSize(0, 0, 950, 700);
  constexpr int kRounds = 200;

  document.SetMarkup(markup);
  document.Layout(area);  // warms the font caches
  const double parse = MicrosecondsPer(kRounds, [&] { document.SetMarkup(markup); });
  const double layout = MicrosecondsPer(kRounds, [&] {
    document.InvalidateLayout();
    document.Layout(area);
  });
  const double both = MicrosecondsPer(kRounds, [&] {
    document.SetMarkup(markup);
    document.Layout(area);
  });
  ui::markup::Element* value = document.FindName("v3_2");
  int flip = 0;
  const double change = MicrosecondsPer(kRounds, [&] {
    value->SetText(++flip % 2 != 0 ? "a changed value that is somewhat longer" : "value");
    document.Layout(area);
  });

  std::printf("markup page: %d elements, %zu characters of markup\n", elements, markup.size());
  std::printf("parse:               %8.1f us per page\n", parse);
  std::printf("layout:              %8.1f us per page\n", layout);
  std::printf("parse and layout:    %8.1f us per page\n", both);
  std::printf("change and relayout: %8.1f us per change\n", change);
  return 0;
}
