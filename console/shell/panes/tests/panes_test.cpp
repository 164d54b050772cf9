// The simple markup panes in real windows: what their markup says, what the renderer makes of
// it, and that no text given to a pane can add markup of its own.
#include <gtest/gtest.h>

#include <string>

#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/shell/panes/console_frame.h"
#include "console/shell/panes/console_header_pane.h"
#include "console/shell/panes/console_markup_separator.h"
#include "console/shell/panes/console_progress_bar.h"
#include "console/shell/panes/console_text_pane.h"
#include "console/shell/panes/pane_markup.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/localization/xml_language_set.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;
using pane_testing::CountOf;
using pane_testing::FindTyped;
using pane_testing::TextsOf;

class ConsolePanes : public ::testing::Test {
 protected:
  void SetUp() override { controls_testing::PrepareConsole(); }
  HostWindow host{640, 480};
};

TEST(PaneMarkupLines, CutsAtRunsOfTildesAndStopsAtAnEmptyLine) {
  const struct {
    const char* text;
    const char* markup;
  } cases[] = {
      {"a~~b~", "a<LineBreak/>b"},
      {"a~b~c", "a<LineBreak/>b<LineBreak/>c"},
      {"~a", ""},
      {"", ""},
      {"one line", "one line"},
      {"x<y>&~z", "x&lt;y&gt;&amp;<LineBreak/>z"},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkupLines(c.text), c.markup) << c.text;
}

TEST_F(ConsolePanes, TextPaneShowsTildesAsLineBreaksAndItsTextsAsWritten) {
  // Phrases of the test's own, added to the built-in English.
  ASSERT_EQ(GetConsoleLanguageSet().LoadLanguageFromString(
                "<Language name='en-us' write='English'>"
                "<Phrase ID='IDS_TEST_PANE_TITLE'>Title &amp; &lt;Hyperlink&gt;</Phrase>"
                "<Phrase ID='IDS_TEST_PANE_TEXT'>a~~b~</Phrase></Language>",
                GetLocalizationManager().GetLanguageSchema()),
            0);
  ConsoleTextPane pane;
  pane.Localize();  // no window yet: nothing is shown
  EXPECT_EQ(pane.GetMarkupText(), "");
  ASSERT_TRUE(pane.Create("IDS_TEST_PANE_TITLE", "IDS_TEST_PANE_TEXT", 0, ui::Rect::FromSize(0, 0, 400, 120),
                          &host, 10));
  pane.Localize();
  EXPECT_EQ(pane.text(), "a~~b~");
  const std::string markup = pane.GetMarkupText();
  EXPECT_NE(markup.find("Padding='1, 3, 1, 3' >Title &amp; &lt;Hyperlink&gt;</TextBlock>"), std::string::npos);
  EXPECT_NE(markup.find("TextWrapping='Wrap'>a<LineBreak/>b</TextBlock></StackPanel>"), std::string::npos);
  EXPECT_EQ(TextsOf(pane), "Title & <Hyperlink>|a\nb|");

  // A key without a translation shows " * " and the key.
  ConsoleTextPane missing("IDS_NO_SUCH_TITLE", "");
  ASSERT_TRUE(missing.Create("IDS_NO_SUCH_TITLE", "", 0, ui::Rect::FromSize(0, 130, 400, 120), &host, 11));
  missing.Localize();
  EXPECT_EQ(missing.title(), " * IDS_NO_SUCH_TITLE");
}

TEST_F(ConsolePanes, HeaderTitleShowsAmpersandAndBracketsAlsoAfterASecondRender) {
  ConsoleHeaderPane header;
  ASSERT_TRUE(header.Create(&host, 20, ui::Rect::FromSize(0, 0, 500, 60)));
  header.SetHeaderText("Tom & <Jerry>", "");
  header.Render();
  const std::string first = header.GetMarkupText();
  header.Render();
  EXPECT_EQ(header.GetMarkupText(), first);
  EXPECT_EQ(header.title(), "Tom & <Jerry>");
  EXPECT_EQ(CountOf(first, "Tom &amp; &lt;Jerry&gt;"), 1);
  EXPECT_EQ(TextsOf(header), "Tom & <Jerry> |");
  // An empty remark shows no brackets; without a caption line the title is the single 18-point
  // line.
  EXPECT_NE(first.find("<TextBlock Margin='5,16,0,0' TextWrapping='Wrap' FontSize='18' FontWeight='Normal'>"
                       "Tom &amp; &lt;Jerry&gt; <Run FontSize='14'></Run></TextBlock>"),
            std::string::npos);
}

TEST_F(ConsolePanes, HeaderCaptionLineRemarkIconAndSeparator) {
  ConsoleHeaderPane header;
  ASSERT_TRUE(header.Create(&host, 21, ui::Rect::FromSize(0, 0, 500, 90)));
  header.SetHeaderText("server1", "x");
  header.SetCaptionLine("<Hyperlink>caption</Hyperlink>");
  header.ShowSeparator(true);
  header.Render();
  const std::string markup = header.GetMarkupText();
  EXPECT_NE(markup.find("FontSize='12' FontWeight='Normal'>&lt;Hyperlink&gt;caption&lt;/Hyperlink&gt;<Run"),
            std::string::npos);
  EXPECT_NE(markup.find("server1 <Run FontSize='14'>(x)</Run>"), std::string::npos);
  EXPECT_NE(markup.find("<Image Source='1001'/>"), std::string::npos);
  EXPECT_NE(markup.find("Background='#B4B4B4' Width='500'"), std::string::npos);
  EXPECT_EQ(TextsOf(header), "<Hyperlink>caption</Hyperlink>|server1 (x)|");

  header.SetIconNumber(ConsoleHeaderPane::kNoIcon);
  header.SetHeaderText("server1", "");
  header.Render();
  EXPECT_EQ(header.GetMarkupText().find("<Image"), std::string::npos);
  EXPECT_EQ(header.GetMarkupText().find("(x)"), std::string::npos);
}

TEST_F(ConsolePanes, HeaderLocalizesItsTitleKeyWithoutRendering) {
  ConsoleHeaderPane header;
  ASSERT_TRUE(header.Create(&host, 22, ui::Rect::FromSize(0, 0, 500, 60)));
  header.SetTitle("kept");
  header.Localize();
  EXPECT_EQ(header.title(), "kept");
  header.SetTitleKey("IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION");
  header.Localize();
  EXPECT_EQ(header.title(), "General");
  EXPECT_EQ(header.GetMarkupText(), "");
}

TEST_F(ConsolePanes, ProgressBarTakesOnlyPercentsFromZeroToHundred) {
  ConsoleProgressBar bar;
  ASSERT_TRUE(bar.Create(&host, 30, ui::Rect::FromSize(10, 10, 120, 20)));
  bar.SetValue("40");
  for (const char* ignored : {"150", "-1", "101", "99999999999999999999999", "-99999999999999999999999"}) {
    bar.SetValue(ignored);
    EXPECT_EQ(bar.value(), "40") << ignored;
  }
  bar.Render();
  const std::string markup = bar.GetMarkupText();
  EXPECT_EQ(markup.rfind("<Page><Canvas >", 0), 0u);
  EXPECT_NE(markup.find("<Border Height='16' Width='40' BorderThickness='0'>"), std::string::npos);
  EXPECT_NE(markup.find("Text='40%' Foreground='#333333'/>"), std::string::npos);
  EXPECT_EQ(TextsOf(bar), "40%|");
  // The green bar is 40 pixels wide inside the 102-pixel frame, left of the label.
  ASSERT_TRUE(ui::testing::SaveScreenshot(host, ui::testing::ScreenshotPath("panes", "progress_40")));
  const ui::markup::Element* bars = FindTyped(bar.GetMarkupElement(), "StackPanel");
  ASSERT_NE(bars, nullptr);
  ASSERT_EQ(bars->child_count(), 1u);
  EXPECT_EQ(bars->child(0)->bounds().Width(), 40);
  const ui::Color green = ui::testing::PixelAt(bar, ui::Point{8, 8});
  const ui::Color empty = ui::testing::PixelAt(bar, ui::Point{90, 8});
  EXPECT_GT(green.green, green.red + 40);
  EXPECT_GT(empty.red, 200);
  EXPECT_GT(empty.blue, 200);
  // A text that is no number counts as 0.
  bar.SetValue("many");
  EXPECT_EQ(bar.value(), "0");
}

TEST(ConsolePageControlFactory, MakesAProgressBarForItsNameInAnyCase) {
  for (const char* name : {"progressBar", "PROGRESSBAR", "progressbar", "ProGressBAR"}) {
    const auto control = CreatePageControlEmbeded(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->GetTypeName(), "progressBar");
  }
  for (const char* name : {"", "progress", "progressBar ", "slider"}) {
    EXPECT_EQ(CreatePageControlEmbeded(name), nullptr) << name;
  }
}

TEST_F(ConsolePanes, FrameAndSeparatorMarkup) {
  ConsoleFrame frame;
  frame.Render();
  EXPECT_EQ(frame.GetMarkupText(),
            "<Border Padding='0' BorderThickness='1'BorderBrush='#020202' Background='#020202'><StackPanel/></Border>");
  frame.SetBorderColour(0xB4B4B4);
  frame.SetBackgroundColour(0x0A0B0C);
  frame.SetBorderThickness(3);
  frame.Render();
  EXPECT_EQ(frame.GetMarkupText(),
            "<Border Padding='0' BorderThickness='3'BorderBrush='#B4B4B4' Background='#0A0B0C'><StackPanel/></Border>");

  ConsoleMarkupSeparator separator;
  separator.Render();
  EXPECT_EQ(separator.GetMarkupText(), "");
  ASSERT_TRUE(separator.Create(0, ui::Rect::FromSize(0, 200, 300, 2), &host, 40));
  const std::string line = "<Border Padding='0' BorderThickness='0' Background='#aaaaaa'></Border>";
  EXPECT_EQ(separator.GetMarkupText(), line);
  separator.SetMarkupText("");
  separator.BeginUpdate();
  separator.Render();
  EXPECT_EQ(separator.GetMarkupText(), "");
  separator.EndUpdate();
  EXPECT_EQ(separator.GetMarkupText(), line);
}

}  // namespace
