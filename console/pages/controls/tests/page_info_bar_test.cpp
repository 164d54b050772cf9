// The page information bar in a real window: its texts as keys or as texts and when each is
// translated, the icon of each message kind, its links with one separator between two, and a
// server's text that shows as written instead of becoming markup.
#include "console/pages/controls/console_page_info_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/console_images.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;
using controls_testing::WithText;

// Puts one information bar into a real host window and reads it back in three ways: the texts it
// holds, the markup string it generates and the element tree parsed from that markup. The fixture
// creates the bar before each test. A test then sets a message and links, and calls Show() or
// Render() to bring the markup up to date before it looks into the tree.
constexpr char kTitleKey[] = "IDS_CONSOLE_PAGE_HYPERV_PROPERTIES_HOST_NAME";
constexpr char kTitle[] = "Hyper-V Host Name";
constexpr char kDescriptionKey[] = "IDS_CONSOLE_PAGE_HYPERV_PROPERTIES_MANUFACTURER";
constexpr char kDescription[] = "Manufacturer";

class PageInfoBar : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    ASSERT_TRUE(bar.Create(&host, 4100, ui::Rect::FromSize(10, 10, 600, 70)));
  }
  bool Shows(const std::string& text) { return WithText(bar.GetMarkupElement(), text) != nullptr; }

  // Declared before the bar, so the bar is destroyed first, while its parent window still exists.
  HostWindow host{640, 120};
  ConsolePageInfoBar bar;
};

TEST_F(PageInfoBar, KeysAreTranslatedOnShowAndLaterPlainTextsGiveWayToTheOldKeys) {
  bar.Show(false);
  bar.SetMessage(ConsolePageInfoBar::kKindAttention, kTitleKey, kDescriptionKey, true);
  EXPECT_EQ(bar.title(), "") << "keys wait for the translation";
  bar.Show();
  EXPECT_TRUE(bar.IsVisible());
  EXPECT_EQ(bar.title(), kTitle);
  EXPECT_EQ(bar.description(), kDescription);
  ASSERT_NE(bar.GetMarkupElement(), nullptr) << bar.GetMarkupText();
  // 425 is the icon that the table in EachKindShowsItsIcon expects for kind 1.
  EXPECT_NE(bar.GetMarkupText().find("Source='res://#425'"), std::string::npos);
  EXPECT_TRUE(Shows(kTitle));
  EXPECT_TRUE(Shows(kDescription));

  // Plain texts do not clear the keys of the message before. Render() shows the plain ones, but
  // Localize() translates the kept keys and writes them over title and description.
  bar.SetMessage(ConsolePageInfoBar::kKindError, "Plain title", "Plain description", false);
  bar.Render();
  EXPECT_TRUE(Shows("Plain title"));
  bar.Localize();
  EXPECT_EQ(bar.title(), kTitle) << "the old keys still stand";
  EXPECT_EQ(bar.description(), kDescription);
  bar.Hide();
  EXPECT_FALSE(bar.IsVisible());
}

TEST_F(PageInfoBar, EachKindShowsItsIcon) {
  const struct {
    int kind;
    // Kinds 5 and -1 lie outside the known ones. They give icon number 0, and the markup must
    // still parse into an element.
    int icon;
  } cases[] = {{0, 423}, {1, 425}, {2, 424}, {5, 0}, {-1, 0}};
  for (const auto& c : cases) {
    bar.SetMessage(c.kind, "title", "description", false);
    bar.Show();
    EXPECT_NE(bar.GetMarkupText().find("Source='res://#" + std::to_string(c.icon) + "'"), std::string::npos)
        << c.kind;
    EXPECT_NE(bar.GetMarkupElement(), nullptr) << c.kind;
  }
}

TEST_F(PageInfoBar, LinksAreSeparatedOnceAndServerTextsShowAsWritten) {
  // Holds a tag, an entity and quotes, each of which would change or break the markup if it went
  // in unescaped. The entity has to show as its five characters, not as a single ampersand.
  const std::string hostile = "disk <Hyperlink Tag='x'>&amp; 'quoted'";
  bar.SetMessage(ConsolePageInfoBar::kKindWarning, "Target " + hostile, hostile, false);
  bar.AddLink("retry", kTitleKey, true);
  bar.AddLink("details", "Show <details>", false);
  bar.Show();
  ASSERT_NE(bar.GetMarkupElement(), nullptr) << bar.GetMarkupText();
  const ui::markup::MarkupDocument& document = bar.document();

  // Each link has two named elements: the link itself under its name plus "_link", and a
  // surrounding one under the bare name, which also holds the separator.
  const ui::markup::Element* first = document.FindName("retry_link");
  const ui::markup::Element* second = document.FindName("details_link");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->tag(), "retry");
  EXPECT_EQ(first->GetText(), kTitle) << "a keyed caption is translated";
  EXPECT_EQ(second->tag(), "details");
  EXPECT_EQ(second->GetText(), "Show <details>");
  EXPECT_NE(document.FindName("retry")->GetText().find('|'), std::string::npos);
  EXPECT_EQ(document.FindName("details")->GetText().find('|'), std::string::npos) << "none after the last";
  const std::string text = bar.GetMarkupText();
  // Equal positions alone would also hold for no separator at all. Together with the check that
  // the "retry" block contains one, they prove exactly one.
  EXPECT_EQ(text.find('|'), text.rfind('|')) << "one separator for two links";

  EXPECT_TRUE(Shows("Target " + hostile));
  EXPECT_TRUE(Shows(hostile));
  EXPECT_EQ(document.FindName("x"), nullptr);
  EXPECT_EQ(text.find("<Hyperlink Tag='x'>"), std::string::npos) << "no server text becomes an element";

  // The tree is rebuilt by Render(), so the document is asked again here instead of using the
  // element pointers found earlier.
  bar.ClearLinks();
  bar.Render();
  EXPECT_EQ(bar.document().FindName("retry"), nullptr);
}

TEST_F(PageInfoBar, Screenshot) {
  bar.SetMessage(ConsolePageInfoBar::kKindWarning, "The server is not logged in",
                 "Log in to change the server's settings.", false);
  bar.AddLink("login", "Log in", false);
  bar.AddLink("forget", "Forget the server", false);
  bar.Show();
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(host, controls_testing::ScreenshotPath("info_bar", "controls")));
}

}  // namespace
