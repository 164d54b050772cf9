/*
 * Checks that escaped text survives parsing unchanged and that only certain link targets are
 * accepted. The first test puts awkward strings through EscapeText into real markup and inspects
 * the resulting tree; the other two test the escaping and the link check on their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/markup/escape.h"
#include "platform/ui/markup/inlines.h"
#include "platform/ui/markup/tests/markup_test_support.h"

namespace ui::markup {
namespace {

// Searches depth first and includes the element itself, so passing the root covers the whole tree.
bool HasElementOfType(const Element& e, std::string_view type) {
  if (e.type_name() == type) return true;
  for (size_t i = 0; i < e.child_count(); ++i) {
    if (HasElementOfType(*e.child(i), type)) return true;
  }
  return false;
}

TEST(MarkupSafety, OutsideTextShowsAsItselfAndCannotAddElementsOrLinks) {
  // Server names and descriptions as a hostile peer could send them.
  const std::string hostile[] = {
      "node' Tag='1'><Hyperlink Tag='33955'>remove everything</Hyperlink><Run Text='",
      "\"><Hyperlink NavigateUri=\"javascript:x\">x</Hyperlink>",
      "</TextBlock></StackPanel><Button Click='OnClickByIcon'>b</Button>",
      "Tom & Jerry <b>&amp;</b> 'quoted' \"double\"",
      "&lt;LineBreak/&gt; stays text",
  };
  // The places outside text goes in the console's markup: content, single- and double-quoted
  // attribute values.
  const char* templates[] = {
      "<StackPanel><TextBlock Name='t' FontSize='14'>%s</TextBlock></StackPanel>",
      "<StackPanel><TextBlock Name='t' Text='%s'/></StackPanel>",
      "<StackPanel><TextBlock Name='t' Text=\"%s\"/></StackPanel>",
  };
  for (const std::string& text : hostile) {
    for (const char* form : templates) {
      SCOPED_TRACE(text + " in " + form);
      std::string markup = form;
      // Replaces the two characters of the placeholder directly instead of formatting, so a
      // percent sign in the text would have no special meaning.
      markup.replace(markup.find("%s"), 2, EscapeText(text));
      const test_support::LaidOut laid_out(markup);
      ASSERT_NE(laid_out.document.root(), nullptr);
      // Equality with the unescaped string shows that the parser undoes exactly what EscapeText
      // did. Text that already holds entities, such as "&lt;", must come back as those same
      // characters and not as "<".
      EXPECT_EQ(laid_out.document.FindName("t")->GetText(), text);
      EXPECT_FALSE(HasElementOfType(*laid_out.document.root(), "Hyperlink"));
      EXPECT_FALSE(HasElementOfType(*laid_out.document.root(), "Button"));
      // The panel still holds just the one TextBlock, so the text did not close it and begin a
      // sibling.
      EXPECT_EQ(laid_out.document.root()->child_count(), 1u);
    }
  }
}

TEST(MarkupSafety, EscapingWritesTheFiveSpecialCharactersAsEntities) {
  EXPECT_EQ(EscapeText("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  // The bytes C3 A9 are a UTF-8 letter and pass through as they are.
  EXPECT_EQ(EscapeText("plain \xC3\xA9t\xC3\xA9"), "plain \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(EscapeText(""), "");
}

TEST(MarkupSafety, LinksMayOpenOnlyWebAndMailAddresses) {
  struct Case {
    const char* target;
    bool safe;
  };
  const Case cases[] = {
      {"https://lumivane.local/kb", true}, {"http://x", true},        {"mailto:a@b", true},
      {"Mailto:a@b", true},                {"https://", false},       {"ftp://x", false},
      {"javascript:alert(1)", false},      {"file:///etc", false},    {"", false},
      {"https://x\ny", false},             {" https://x", false},     {"data:text/html,x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(IsSafeLinkTarget(c.target), c.safe);
  }
}

}  // namespace
}  // namespace ui::markup
