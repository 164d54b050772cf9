// The main window's command-bar button with switchable icons and the rich tool tip, on a real
// frame window and tool bar.
#include "console/pages/controls/control_button_ex.h"

#include <gtest/gtest.h>

#include <string>

#include "console/pages/controls/markup_static.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "platform/ui/frame/frame_window.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/testing/bar_tips.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;

// Drives one tool bar button on a live frame and compares the state the button keeps with what the
// bar reports for the same command. The fixture builds the frame, its image manager and a bar
// holding the command before a test constructs the button over that bar. Icons go through the
// frame's image manager, while tips are plain text or composed markup depending on the frame's
// tooltip style. The tip checks read the height out of the markup string and then compare it with
// the tip the bar really shows.
constexpr int kRefresh = 32801;

class MarkupControlsButtonEx : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    // A fatal failure here makes gtest skip the test body, so the tests can use `bar` without
    // checking it for null.
    ASSERT_TRUE(
        frame.Create("LumivaneConsoleFrame", "Console", ui::Rect::FromSize(20, 20, 640, 400), ui::style::kVisible));
    // This has to come before the icon variants are added: the test below shows that a frame
    // without an image manager leaves the button at icon 0.
    frame.SetImageManager(&images);
    bar = frame.AddToolBar(59392, "Standard");
    ASSERT_NE(bar, nullptr);
    bar->AddButton(kRefresh, "Refresh");
  }
  void TearDown() override { frame.Destroy(); }

  // The Height the tip's outer border was given.
  static int TipHeight(const std::string& tip) {
    // Takes the first "Height='" in the string, so the outer border has to come before other
    // elements with a height. `stoi` stops at the closing quote: "Height='58'" gives 58. A plain
    // text tip has no such attribute and gives -1.
    const std::string key = "Height='";
    const size_t at = tip.find(key);
    return at == std::string::npos ? -1 : std::stoi(tip.substr(at + key.size()));
  }

  // Declared before `frame`, so it is destroyed after it and the frame's pointer stays valid for
  // the frame's whole life.
  ui::ImageManager images;
  ui::FrameWindow frame;
  ui::ToolBar* bar = nullptr;
};

TEST_F(MarkupControlsButtonEx, IconVariantsGetImagesOfTheirOwnAndAnUnknownOneGivesZero) {
  CXTPControlButtonEx button(bar, kRefresh);
  button.AddIconVariantFromResource(34121);
  button.AddIconVariantFromResource(34123);
  // The count is read from the frame's manager, which shows that the button found it through the
  // bar.
  EXPECT_EQ(images.Count(), 2u);
  button.SelectIconVariant(34123);
  const uint32_t second = button.icon_id();
  EXPECT_NE(second, 0u);
  EXPECT_EQ(bar->GetIcon(kRefresh), second);
  button.SelectIconVariant(34121);
  EXPECT_NE(button.icon_id(), second);
  // An unknown key does not keep the icon chosen before it: the id drops from that of 34121 to 0.
  button.SelectIconVariant(777);
  EXPECT_EQ(button.icon_id(), 0u) << "a key never added";

  // This frame never gets an image manager, and it is destroyed by hand below because TearDown
  // only handles `frame`.
  ui::FrameWindow bare;
  ASSERT_TRUE(bare.Create("LumivaneConsoleFrame", "bare", ui::Rect::FromSize(0, 0, 200, 100), 0));
  ui::ToolBar* plain = bare.AddToolBar(59393, "Plain");
  plain->AddButton(kRefresh, "Refresh");
  CXTPControlButtonEx without(plain, kRefresh);
  without.AddIconVariantFromResource(34121);
  without.SelectIconVariant(34121);
  EXPECT_EQ(without.icon_id(), 0u) << "no image manager: nothing is added";
  bare.Destroy();
}

TEST_F(MarkupControlsButtonEx, TheTipFollowsTheFramesStyleAndTheMarkupTipIsSizedByItsText) {
  CXTPControlButtonEx button(bar, kRefresh);
  button.SetTooltipText("Refresh the server");
  EXPECT_EQ(bar->GetTooltip(kRefresh), "Refresh the server");

  // The button already exists when the style changes, so the style must not be fixed at
  // construction.
  frame.SetTooltipStyle(ui::FrameWindow::kMarkupTooltips);
  button.SetTooltipText("");
  EXPECT_EQ(TipHeight(button.tooltip()), CXTPControlButtonEx::kEmptyTipHeight);

  const std::string text =
      "Reads the state of every device and target of the server again & shows it; <b>markup</b> in the text stays "
      "text. "
      "Use it after a change made outside the console.";
  button.SetMarkupTooltip("Refresh <all>", text);
  // The expected height is measured here with the font, width and wrapping the tip's text block is
  // expected to have, so the test does not depend on a fixed pixel count. A change to those
  // attributes in the button has to be made here too.
  const int measured = ui::markup::MeasureMarkup("<TextBlock FontFamily='Segoe UI' Width='370' TextWrapping='Wrap'>" +
                                                     ui::markup::EscapeText(text) + "</TextBlock>",
                                                 370, MarkupStatic::kUnlimited)
                           .height;
  EXPECT_GT(measured, 20) << "the text wraps onto several lines";
  EXPECT_EQ(TipHeight(button.tooltip()), measured + CXTPControlButtonEx::kTipPadding);
  EXPECT_EQ(bar->GetTooltip(kRefresh), button.tooltip());
  EXPECT_NE(button.tooltip().find("Refresh &lt;all&gt;"), std::string::npos);
  EXPECT_NE(button.tooltip().find("&lt;b&gt;markup&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(button.tooltip().find("<b>"), std::string::npos) << "outside text never adds markup";

  // Without a bar there is nothing to pass the text on to, and the button's own copy is what
  // `tooltip()` returns.
  CXTPControlButtonEx alone(nullptr, kRefresh);
  alone.SetTooltipText("kept by the button");
  EXPECT_EQ(alone.tooltip(), "kept by the button");

  // Over the button the bar shows the tip itself, as large as its markup: its own height, and
  // at least as wide as the wrapped text's block.
  ASSERT_TRUE(ui::testing::RestPointerOnButton(*bar, kRefresh));
  const ui::Rect rect = bar->GetShownTooltipRect();
  EXPECT_EQ(rect.Height(), TipHeight(button.tooltip()));
  EXPECT_GE(rect.Width(), 250);
  EXPECT_TRUE(ui::testing::SaveShownTooltipScreenshot(ui::testing::ScreenshotPath("ui", "markup_tooltip")));
  button.SetMarkupTooltip("Refresh", "");
  // The pointer is rested again so that the rectangle read next belongs to the new tip and not to
  // the one shown before.
  ASSERT_TRUE(ui::testing::RestPointerOnButton(*bar, kRefresh));
  EXPECT_EQ(bar->GetShownTooltipRect().Height(), CXTPControlButtonEx::kEmptyTipHeight) << "a tip without a text";
  // Brings the long tip back, since the host's height and the screenshot below are taken from it.
  button.SetMarkupTooltip("Refresh <all>", text);

  // The 20 extra pixels leave 10 above and 10 below the tip, which is placed at (10, 10).
  HostWindow host(440, TipHeight(button.tooltip()) + 20);
  MarkupStatic tip;
  ASSERT_TRUE(tip.Create(&host, 1, ui::Rect::FromSize(10, 10, 420, TipHeight(button.tooltip()))));
  tip.SetMarkupText(button.tooltip());
  ASSERT_NE(tip.GetMarkupElement(), nullptr) << "the composed tip parses";
  ASSERT_TRUE(ui::testing::SaveScreenshot(tip, controls_testing::ScreenshotPath("controls_tooltip")));
}

}  // namespace
