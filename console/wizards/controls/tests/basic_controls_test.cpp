// The basic controls of described wizard pages on a real sheet under the offscreen platform:
// the input box's names and history, the full id range of a kind, the combo box's rows, the
// list base, the check box and button, and the two containers' layout.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "console/model/configuration_manager.h"
#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/microsoft_wizard_render_metrix.h"
#include "console/services/options/options_history.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/tests/control_support.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_button.h"
#include "console/wizards/controls/wizard_control_check_box.h"
#include "console/wizards/controls/wizard_control_combo_box.h"
#include "console/wizards/controls/wizard_control_containers.h"
#include "console/wizards/controls/wizard_control_input_box.h"
#include "console/wizards/controls/wizard_control_list.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/markup/text_metrics.h"

namespace {

// One history serves the whole test program, so each test uses keys of its own; a shared key would
// let one test's names change another's proposal.
OptionsHistory& History() { return GetConfigurationManager().GetHistoryOptions(); }

// A key nobody has written to has no list and gives an empty vector. Otherwise the names come most
// recent first.
std::vector<std::string> HistoryOf(const std::string& key) {
  SharedPtr<OptionsHistory::HistoryList> list = History().GetHistory(key);
  return list.Get() != nullptr ? *list : std::vector<std::string>();
}

class BasicControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed preparation ends SetUp here, so the sheet is not made without an application.
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    sheet = std::make_unique<ControlsSheet>();
  }
  // Made once the application is.
  std::unique_ptr<ControlsSheet> sheet;
};

TEST(LayoutCursorTest, AnOffsetPastTheLimitsStopsAtThemWhereverTheCursorStands) {
  ControlRenderContext cursor(new MicrosoftWizardRenderMetrix(), nullptr);
  ASSERT_EQ(cursor.y(), 8);
  cursor.Offset(INT32_MAX, INT32_MAX);
  EXPECT_EQ(cursor.y(), INT32_MAX) << "from y 8 a move by the largest offset must not wrap";
  EXPECT_EQ(cursor.x(), INT32_MAX);
  // Two moves are needed to reach the lower limit: the first takes INT32_MAX to -1, and the second
  // would pass INT32_MIN by one and must stop there.
  cursor.Offset(INT32_MIN, INT32_MIN);
  cursor.Offset(INT32_MIN, INT32_MIN);
  EXPECT_EQ(cursor.y(), INT32_MIN);
  // A limit is not sticky: the next move counts from it as from any other position.
  cursor.Offset(5, 0);
  EXPECT_EQ(cursor.x(), INT32_MIN + 5);
  // With x near INT32_MIN the distance to the right edge does not fit an int, and a wrapped one
  // would come out negative.
  EXPECT_GE(cursor.GetAvailableWidth(), 0);
  // A fresh cursor starts at y 8 again, so the height and its spacing are added to a position
  // above 0, where a plain sum would wrap.
  ControlRenderContext lines(new MicrosoftWizardRenderMetrix(), nullptr);
  lines.NextLine(INT32_MAX, 0, true);
  EXPECT_EQ(lines.y(), INT32_MAX) << "a line of the largest height and its spacing";
  lines.NextColumn(INT32_MAX);
  EXPECT_EQ(lines.x(), INT32_MAX);
}

// The boxes are never placed on a page: evaluating without a context and then applying the
// automatic value is enough to read the proposal from the initial value.
TEST(InputBoxTest, ProposesTheNextNameAfterTheMostRecentCommittedOne) {
  // The last name added decides. Disk7 after Disk3 gives Disk8; "Disk" and "DiskA" end in no
  // number and give nothing. A name that does not start with the prefix is proposed unchanged, as
  // Volume3 is. An empty prefix takes the whole name as the number, so 12 gives 13. The largest
  // 64-bit number has no successor.
  const struct {
    const char* prefix;
    std::vector<std::string> history;  // oldest first
    const char* proposal;              // "" : the initial value stays
  } cases[] = {
      {"Disk", {}, "Disk1"},          {"Disk", {"Disk3", "Disk7"}, "Disk8"},
      {"Disk", {"Disk"}, ""},         {"Disk", {"DiskA"}, ""},
      {"Disk", {"Volume3"}, "Volume3"}, {"Disk", {"MyDisk3"}, "MyDisk3"},
      {"", {"12"}, "13"},
      {"Disk", {"Disk9223372036854775807"}, ""},  // no number after the last one
  };
  int n = 0;
  for (const auto& c : cases) {
    // A key per case keeps the histories apart; with one key the names of earlier cases would
    // still be there for the empty history, which expects Disk1.
    const std::string key = "generation" + std::to_string(n++);
    for (const std::string& name : c.history) History().AddHistoryValue(key, name);
    SharedPtr<WizardPageControl> control = ReadControl(
        std::string(R"(<inputBox historyKey=")") + key + R"("><value autoGenerate="true" autoText=")" +
        c.prefix + R"(">kept</value></inputBox>)");
    auto& box = As<WizardControlInputBox>(control);
    box.EvaluateValue(nullptr);
    box.ApplyAutoValue();
    // An empty proposal in the table stands for the element's own text, "kept".
    EXPECT_EQ(box.GetInitialValue().GetText(), *c.proposal ? c.proposal : "kept")
        << c.prefix << " after " << (c.history.empty() ? "nothing" : c.history.back());
  }
  // A key with an empty history would give Disk1, as the first case shows, so "kept" here comes
  // from the missing key and not from the missing names.
  SharedPtr<WizardPageControl> keyless =
      ReadControl(R"(<inputBox><value autoGenerate="true" autoText="Disk">kept</value></inputBox>)");
  As<WizardControlInputBox>(keyless).EvaluateValue(nullptr);
  As<WizardControlInputBox>(keyless).ApplyAutoValue();
  EXPECT_EQ(As<WizardControlInputBox>(keyless).GetInitialValue().GetText(), "kept")
      << "no history key: nothing generated";
}

TEST_F(BasicControlsTest, TypingANameRecordsItOnceWhenThePageIsLeft) {
  sheet->AddPage(R"(<page name="name"><controls>
      <inputBox id="name" paramName="Name" historyKey="typing" printableChars="true">
        <caption localizable="false">Name:</caption>
        <value autoGenerate="true" autoText="Disk"/></inputBox>
      <inputBox id="other" paramName="Other"/></controls></page>)");
  sheet->AddPage(R"(<page name="next"/>)");
  // Must be there before Run, since the proposal is made while the page is built.
  History().AddHistoryValue("typing", "Disk4");
  sheet->Run([&] {
    auto& box = sheet->ControlOf<WizardControlInputBox>(0, "name");
    auto* edit = static_cast<ConsoleEditToolTip*>(box.GetControlWindow());
    EXPECT_EQ(edit->GetText(), "Disk5") << "proposed from the most recent committed name";
    EXPECT_EQ(box.GetControlId(), 3032) << "the first edit id of a page";
    // Each SetText stands for one keystroke. Recording at every change would leave six names in
    // the history, among them "Disk1", which looks like a finished one.
    for (const char* typed : {"D", "Di", "Dis", "Disk", "Disk1", "Disk12"}) edit->SetText(typed);
    EXPECT_EQ(box.GetValueObject()->GetText(), "Disk12") << "typing takes the text";
    EXPECT_EQ(HistoryOf("typing"), std::vector<std::string>{"Disk4"}) << "nothing while typing";
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 1);
    // The proposed Disk5 is missing because it was typed over before the page was left; only the
    // text standing at Next is recorded.
    EXPECT_EQ(HistoryOf("typing"), (std::vector<std::string>{"Disk12", "Disk4"}));
  });
}

// The box has a history key and asks for a generated value, so nothing in its description but
// passwordChars keeps the text out of the history.
TEST_F(BasicControlsTest, APasswordBoxNeverPutsWhatWasTypedIntoTheHistory) {
  sheet->AddPage(R"(<page name="secret"><controls>
      <inputBox id="secret" paramName="Secret" passwordChars="true" historyKey="secrets">
        <value autoGenerate="true" autoText="pass"/></inputBox></controls></page>)");
  sheet->AddPage(R"(<page name="next"/>)");
  sheet->Run([&] {
    sheet->Page(0).FindControl("secret")->GetControlWindow()->SetText("s3cret-word");
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 1);
  });
  // The parameter is read after Run, as the context outlives the shown pages. It proves that the
  // value was stored, so an empty history does not merely mean that nothing was saved.
  EXPECT_EQ(sheet->wizard.GetExecutionContext()->GetParameterValue("Secret"), "s3cret-word");
  EXPECT_TRUE(HistoryOf("secrets").empty()) << "the history is saved in the clear";
}

TEST_F(BasicControlsTest, AnInputBoxPastItsKindsIdRangeIsLeftOutAndTheOthersShow) {
  std::string controls;
  // Edit ids start at 3032, so box29 takes 3032 + 28 = 3060, the last one, and box30 finds none
  // left.
  for (int i = 1; i <= 30; ++i) {
    controls.append(R"(<inputBox id="box)").append(std::to_string(i));
    controls.append(R"("><position height="5"/></inputBox>)");
  }
  sheet->AddPage("<page name='many'><controls>" + controls + "</controls></page>");
  sheet->Run([&] {
    EXPECT_EQ(sheet->ControlOf<WizardControlInputBox>(0, "box29").GetControlId(), 3060);
    auto& last = sheet->ControlOf<WizardControlInputBox>(0, "box30");
    EXPECT_EQ(last.GetControlWindow(), nullptr) << "3061 is no edit id the page routes";
    // The control counts as rendered although it has no window, so callers must test the window
    // itself before using it.
    EXPECT_TRUE(last.IsRendered());
    last.SetValue("nowhere");  // a control without window takes values without harm
    EXPECT_FALSE(last.IsValueChanged());
  });
}

TEST_F(BasicControlsTest, ALeftOutControlNeitherKeepsThePageNorRecordsANameNobodySaw) {
  std::string controls;
  // These 29 boxes use up the ids 3032 to 3060, which leaves the two boxes added below without
  // windows.
  for (int i = 1; i <= 29; ++i) {
    controls.append(R"(<inputBox id="box)").append(std::to_string(i));
    controls.append(R"("><position height="5"/></inputBox>)");
  }
  // The first of the two is empty and required, so with a window it would hold the page back. The
  // second would be offered Disk1 from its empty history and would record it on leaving.
  controls.append(R"(<inputBox id="required" paramName="Required"><validators>
      <requiredValidator errorMessage="IDS_NEVER_SHOWN"/></validators></inputBox>
    <inputBox id="named" paramName="Named" historyKey="leftOut">
      <value autoGenerate="true" autoText="Disk"/></inputBox>)");
  sheet->AddPage("<page name='full'><controls>" + controls + "</controls></page>");
  sheet->AddPage(R"(<page name="next"/>)");
  // The script holds no answers; it is passed to Run to record the dialogs, and the refusal of a
  // validator would appear among them.
  ui::testing::ModalScript script;
  sheet->Run([&] {
    ASSERT_EQ(sheet->Page(0).FindControl("required")->GetControlWindow(), nullptr);
    ASSERT_EQ(sheet->Page(0).FindControl("named")->GetControlWindow(), nullptr);
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 1) << "no window to fill: nothing to refuse";
    EXPECT_TRUE(script.task_dialogs_shown().empty());
  }, script);
  EXPECT_TRUE(HistoryOf("leftOut").empty()) << "the proposal was never shown";
}

TEST_F(BasicControlsTest, ComboRowsComeFromItemsAndContextItemsWithoutValueAddNoRow) {
  // Both parameters are set before Run, because the rows and the selected value are read from the
  // context as the page is built.
  sheet->wizard.GetExecutionContext()->SetParameterValue("Shown", "from the context");
  sheet->wizard.GetExecutionContext()->SetParameterValue("Choice", "c");
  sheet->AddPage(R"(<page name="combo"><controls>
      <comboBox id="list" paramName="Choice" editable="false"><listItems>
        <item value="a" localizable="false">Alpha</item>
        <item value="empty" valueFromContext="Missing"/>
        <item value="ctx" valueFromContext="Shown"/>
        <item value="c" localizable="false">Gamma</item>
        <item value="named" localizable="false">Shown</item></listItems></comboBox>
      <comboBox id="typed" paramName="Typed" historyKey="comboNever"/>
      <comboBox id="readonly" paramName="Fixed" historyKey="comboReadonly" readonly="true"><value>kept</value></comboBox>
    </controls></page>)");
  sheet->Run([&] {
    auto& combo = sheet->ControlOf<WizardControlComboBox>(0, "list");
    auto* box = static_cast<ui::ComboBox*>(combo.GetControlWindow());
    std::vector<std::string> rows;
    for (int i = 0; i < box->GetCount(); ++i) rows.push_back(box->GetLBText(i));
    // Five items make four rows: "empty" has no value in the context and drops out. From there on
    // item and row numbers differ, so Gamma is item 3 but row 2.
    EXPECT_EQ(rows, (std::vector<std::string>{"Alpha", "from the context", "Gamma",
                                              "from the context"}))
        << "an empty context item adds no row; a text naming a parameter shows its value";
    EXPECT_EQ(box->GetLBText(box->GetCurSel()), "Gamma") << "the value's row";
    // The window's value is the item's value attribute, not the text of its row.
    EXPECT_EQ(combo.GetWindowValue(), "c");
    // Row 1 belongs to the item "ctx". Its value attribute is not what comes back, because
    // valueFromContext takes precedence.
    box->SetCurSel(1);
    EXPECT_EQ(combo.GetWindowValue(), "from the context") << "a context item reads its parameter";
    combo.SetValue("a");
    EXPECT_EQ(box->GetCurSel(), 0) << "the rows after an item without a row are not shifted";
    std::string shown;
    combo.GetDisplayText(shown);
    EXPECT_EQ(shown, "Alpha");
    // The value fits no item, so there is no row text to show.
    combo.SetValue("none");
    combo.GetDisplayText(shown);
    EXPECT_EQ(shown, "none") << "a value of no item shows itself";

    auto& typed = sheet->ControlOf<WizardControlComboBox>(0, "typed");
    auto* typedBox = static_cast<ui::ComboBox*>(typed.GetControlWindow());
    EXPECT_EQ(typedBox->GetCount(), 1) << "no history: one empty row";
    // A text of blanks counts as empty when the value is stored, so no entry is made.
    typedBox->SetText("  ");
    typed.StoreWindowValue();
    EXPECT_TRUE(HistoryOf("comboNever").empty()) << "an empty value is never recorded";
    typedBox->SetText("host1");
    typed.StoreWindowValue();
    EXPECT_EQ(HistoryOf("comboNever"), std::vector<std::string>{"host1"});
    // This box holds "kept" and has a history key, so only its readonly attribute stops the entry.
    sheet->ControlOf<WizardControlComboBox>(0, "readonly").StoreWindowValue();
    EXPECT_TRUE(HistoryOf("comboReadonly").empty()) << "a read-only combo never records";
  });
}

TEST(ListControlTest, ReadsSelectionCheckBoxesDelimiterAndExportsSharedByClones) {
  // The multiselect element alone turns multiple selection on; check boxes need the type
  // "Checkbox", and "Select" leaves them at 0. The delimiter falls back to "|" and the source
  // column to 0, also when the value element is there without the attribute.
  const struct {
    const char* xml;
    bool multiselect;
    int checkBoxes;
    const char* delimiter;
    int fromColumn;
  } cases[] = {
      {"<list/>", false, 0, "|", 0},
      {"<list><multiselect/></list>", true, 0, "|", 0},
      {R"(<list><multiselect type="Checkbox" delimiter=";"/><value fromColumn="2"/></list>)", true,
       1, ";", 2},
      {R"(<list><multiselect type="Select"/><value/></list>)", true, 0, "|", 0},
  };
  for (const auto& c : cases) {
    SharedPtr<WizardPageControl> control = ReadControl(c.xml);
    const auto& list = As<WizardControlList>(control);
    EXPECT_EQ(list.IsMultiselect(), c.multiselect) << c.xml;
    EXPECT_EQ(list.GetCheckBoxes(), c.checkBoxes) << c.xml;
    EXPECT_EQ(list.GetDelimiter(), c.delimiter) << c.xml;
    EXPECT_EQ(list.GetFromColumn(), c.fromColumn) << c.xml;
  }
  // autoSelectItem takes "yes" here and "true" in the page below; both turn it on.
  SharedPtr<WizardPageControl> exported = ReadControl(R"(<list autoSelectItem="yes"><value>
      <exportValues><column columnNumber="1" exportedFieldName="Size"/>
        <column columnNumber="2" columnName="c" exportedFieldName="Path"/></exportValues></value></list>)");
  SharedPtr<WizardPageControl> clone(exported->Clone());
  EXPECT_TRUE(As<WizardControlList>(clone).IsAutoSelectItem());
  // The pointers are compared, not the contents: a clone refers to the same export list, so a
  // change made through one control would show in the other.
  EXPECT_EQ(As<WizardControlList>(clone).GetExportValues().Get(),
            As<WizardControlList>(exported).GetExportValues().Get());
  // An assertion, because the next line reads the second element and must not run on a shorter
  // list.
  ASSERT_EQ(As<WizardControlList>(clone).GetExportValues()->size(), 2u);
  EXPECT_EQ((*As<WizardControlList>(clone).GetExportValues())[1]->exportedFieldName, "Path");
}

TEST_F(BasicControlsTest, TheListExportsTheChosenRowAndClearsEveryExportWithoutOne) {
  // A value from an earlier choice. Exporting without a chosen row has to remove it, or later
  // pages would work with the size of a row nobody selected.
  sheet->wizard.GetExecutionContext()->SetParameterValue("Size", "stale");
  sheet->AddPage(R"(<page name="list"><controls>
      <list id="rows" autoSelectItem="true"><caption localizable="false">Rows:</caption><value>
        <exportValues><column columnNumber="1" exportedFieldName="Size"/>
          <column columnNumber="2" exportedFieldName="Path"/></exportValues></value></list>
    </controls></page>)");
  sheet->Run([&] {
    auto& list = sheet->ControlOf<WizardControlList>(0, "rows");
    ui::ListView* window = list.GetListWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(list.GetControlId(), 3001);
    WizardExecutionContext& context = *sheet->wizard.GetExecutionContext();
    // The list has no rows yet, so nothing can be marked.
    list.ExportColumns();
    EXPECT_EQ(context.GetParameterValue("Size") + "|" + context.GetParameterValue("Path"), "|")
        << "no row chosen clears both";
    // Columns count from 0: the name stands in column 0, and the exports take columns 1 and 2 as
    // Size and Path.
    for (int column = 0; column < 3; ++column) window->InsertColumn(column, "c", 50);
    window->InsertItem(0, "disk1");
    window->SetItemText(0, 1, "64");
    window->SetItemText(0, 2, "C:\\disk1.img");
    // Automatic selection needs a row to mark, so this call comes after the insertion.
    list.LoadFromContext();
    EXPECT_EQ(window->GetSelectionMark(), 0) << "auto selection marks the first row";
    list.ExportColumns();
    EXPECT_EQ(context.GetParameterValue("Size") + "|" + context.GetParameterValue("Path"),
              "64|C:\\disk1.img");
    // Without a caption window the empty rectangle has height 0. The list's top is then counted
    // from 8, where the layout cursor starts, plus 5.
    const ui::Rect caption = list.GetCaptionWindow() != nullptr ? list.GetCaptionWindow()->GetRect()
                                                                : ui::Rect();
    EXPECT_EQ(window->GetRect().top, 8 + caption.Height() + 5)
        << "the list starts below its caption by the caption's height plus 5";
  });
}

TEST_F(BasicControlsTest, CheckBoxesReadTheirParameterAndButtonsHaveTheirSize) {
  // Parameters are set before the page is built, as the boxes take their state from them then.
  // "Unset" and "Narrow" are left out on purpose: the first falls back to its value element.
  sheet->wizard.GetExecutionContext()->SetParameterValue("Yes", "yes");
  sheet->wizard.GetExecutionContext()->SetParameterValue("Word", "maybe");
  sheet->AddPage(R"(<page name="boxes"><controls>
      <checkBox id="yes" paramName="Yes"><caption localizable="false">Yes box</caption></checkBox>
      <checkBox id="word" paramName="Word" editable="false"/>
      <checkBox id="initial" paramName="Unset" readonly="true"><value>1</value></checkBox>
      <checkBox id="narrow" paramName="Narrow"><caption localizable="false">Narrow</caption>
        <position keepRenderLine="true"/></checkBox>
      <button id="push"><caption localizable="false">Push</caption></button>
    </controls></page>)");
  sheet->Run([&] {
    auto& yes = sheet->ControlOf<WizardControlCheckBox>(0, "yes");
    EXPECT_EQ(static_cast<ui::CheckBox*>(yes.GetControlWindow())->GetCheck(), 1);
    EXPECT_EQ(yes.GetValueObject()->GetText(), "yes") << "the parameter text";
    EXPECT_EQ(yes.GetValueObject()->GetValueText(), "Yes") << "the display text";
    auto& word = sheet->ControlOf<WizardControlCheckBox>(0, "word");
    // A word that is not a yes leaves the box unchecked, but the value is not empty: it is
    // normalised to "no", so a reader can tell it from a parameter never set.
    EXPECT_EQ(static_cast<ui::CheckBox*>(word.GetControlWindow())->GetCheck(), 0);
    EXPECT_FALSE(word.GetValueObject()->IsEmpty()) << "another word reads as a set false";
    EXPECT_EQ(word.GetValueObject()->GetText(), "no");
    EXPECT_FALSE(word.GetControlWindow()->IsEnabled()) << "not editable: disabled";
    // "Unset" has no text in the context, so the "1" of the value element checks the box.
    auto& initial = sheet->ControlOf<WizardControlCheckBox>(0, "initial");
    EXPECT_EQ(static_cast<ui::CheckBox*>(initial.GetControlWindow())->GetCheck(), 1)
        << "an empty parameter takes the value expression";
    EXPECT_TRUE(initial.GetControlWindow()->IsEnabled()) << "read-only leaves a check box enabled";
    auto& narrow = sheet->ControlOf<WizardControlCheckBox>(0, "narrow");
    // The box is as wide as its measured caption plus 18 pixels. The width is measured here too,
    // since it depends on the font in use.
    const int text = ui::markup::MeasureText("Narrow", ui::markup::FontSpec()).width;
    EXPECT_EQ(narrow.GetControlWindow()->GetRect().Width(), text + 18);
    auto& push = sheet->ControlOf<WizardControlButton>(0, "push");
    const ui::Rect button = push.GetControlWindow()->GetRect();
    EXPECT_EQ(button.Width(), 75);
    EXPECT_EQ(button.Height(), 23);
    // keepRenderLine on the check box leaves the cursor on its line, so the button lands to its
    // right and not below.
    EXPECT_EQ(button.top, narrow.GetControlWindow()->GetRect().top) << "on the check box's line";
    // The sum comes to the box's left plus its width plus 10: with left 21 and a text of 40 the
    // box is 58 wide and the button starts at 89.
    EXPECT_EQ(button.left, narrow.GetControlWindow()->GetRect().left + 1 + text + 18 - 1 + 10);
  });
}

TEST_F(BasicControlsTest, StackPanelsAdvanceByTheTallestAndPanelsGrowToTheirChildren) {
  // The page has no controls of its own. The containers are placed on it by hand, each with a new
  // cursor starting at y 8, so that no layout influences the next.
  sheet->AddPage(R"(<page name="empty"/>)");
  sheet->Run([&] {
    WizardPageGeneric& page = sheet->Page(0);
    SharedPtr<WizardPageControl> stack = ReadControl(R"(<stackPanel id="stack">
        <panel groupBorder="false"><position height="40"/></panel>
        <panel groupBorder="false"><position height="80"/></panel>
        <panel groupBorder="false"><position height="60"/></panel></stackPanel>)");
    ControlRenderContext cursor(new MicrosoftWizardRenderMetrix(), &page);
    const int top = cursor.y();
    stack->PlaceOnPage(&cursor);
    // 80 for the second child and 7 of spacing. Adding up the heights would give at least 180, and
    // taking the last child 67.
    EXPECT_EQ(cursor.y(), top + 87) << "the tallest child and its spacing";
    std::vector<int> tops;
    for (const auto& child : As<WizardControlStackPanel>(stack).GetChildren()) {
      tops.push_back(child->GetControlWindow()->GetRect().top);
      EXPECT_EQ(child->GetParentControlId(), "stack");
    }
    // The children share one starting height, so a child's own advance of the cursor must not
    // reach the next one.
    EXPECT_EQ(tops, (std::vector<int>{top, top, top})) << "one origin for every child";

    SharedPtr<WizardPageControl> fixed =
        ReadControl(R"(<stackPanel><position height="100"/><panel><position height="300"/></panel></stackPanel>)");
    ControlRenderContext fixedCursor(new MicrosoftWizardRenderMetrix(), &page);
    fixed->PlaceOnPage(&fixedCursor);
    // A height given on the stack wins over its children: the cursor moves by exactly 100, with no
    // spacing added, although the panel inside is 300 high.
    EXPECT_EQ(fixedCursor.y(), 8 + 100);

    SharedPtr<WizardPageControl> panel = ReadControl(R"(<panel groupBorder="false" id="auto">
        <controls><button><position height="153"/></button></controls></panel>)");
    ControlRenderContext autoCursor(new MicrosoftWizardRenderMetrix(), &page);
    // Moves the cursor from 8 to exactly 50, so that the numbers below are absolute page
    // positions.
    autoCursor.Offset(0, 50 - autoCursor.y());
    panel->PlaceOnPage(&autoCursor);
    EXPECT_EQ(panel->GetControlWindow()->GetRect().top, 50);
    EXPECT_EQ(panel->GetControlWindow()->GetRect().Height(), 151) << "children end at 200";
    // The cursor ends at 209: the panel's top, its height of 151 and one more pixel, and the
    // spacing of 7.
    EXPECT_EQ(autoCursor.y(), 50 + 152 + 7);

    SharedPtr<WizardPageControl> framed = ReadControl(
        R"(<panel><controls><button id="inside"/></controls></panel>)");
    ControlRenderContext framedCursor(new MicrosoftWizardRenderMetrix(), &page);
    framed->PlaceOnPage(&framedCursor);
    // The frame is drawn 6 above the cursor, at 2. The button inside is then placed from the
    // frame, 12 below its top at 14 and 14 to the right of the left margin of 21, at 35.
    EXPECT_EQ(framed->GetControlWindow()->GetRect().top, 8 - 6) << "a frame without title";
    const ui::Rect inside =
        As<WizardControlPanel>(framed).GetChildren()[0]->GetControlWindow()->GetRect();
    EXPECT_EQ(inside.left, 21 + 14);
    EXPECT_EQ(inside.top, 8 - 6 + 12);

    // Disabling reaches the panel's own window and its children.
    framed->SetEnabled(false);
    EXPECT_FALSE(framed->GetControlWindow()->IsEnabled());
    EXPECT_FALSE(As<WizardControlPanel>(framed).GetChildren()[0]->GetControlWindow()->IsEnabled());
    // Unlike the enabled state, this flag is handed to the children only, so whoever asks the
    // panel's descriptor still gets true.
    framed->SetActual(false);
    EXPECT_TRUE(framed->GetDescriptor().actual) << "a container's own flag stays";
    EXPECT_FALSE(As<WizardControlPanel>(framed).GetChildren()[0]->GetDescriptor().actual);
  });
}

TEST_F(BasicControlsTest, DescriptionsOfAnySizeLayOutWithoutWrappingTheCursor) {
  // Each figure alone is the largest an int holds, so adding any offset, height or spacing to it
  // would wrap. The x is both too large and not a plain number, which the reader of the
  // description must also survive.
  const std::string huge = R"(<position x="99999999999t" y="2147483647" width="2147483647"
      height="2147483647" offsetTop="2147483647" offsetLeft="2147483647" keepRenderLine="false"/>)";
  std::string controls;
  for (const char* kind : {"inputBox", "comboBox", "checkBox", "button", "list"}) {
    controls.append("<").append(kind).append(">").append(huge);
    controls.append("</").append(kind).append(">");
  }
  // The two containers come last and hold children, so their positions are worked out from a
  // cursor the controls before have already pushed to its limits.
  controls.append("<panel>").append(huge).append("<controls><button/></controls></panel>");
  controls.append("<stackPanel>").append(huge).append("<panel/></stackPanel>");
  sheet->AddPage("<page name='huge'><controls>" + controls + "</controls></page>");
  sheet->AddPage("<page name='after'/>");
  sheet->Run([&] {
    for (const auto& control : *sheet->Page(0).GetControls()) {
      EXPECT_TRUE(control->IsRendered());
      // A control may be left without a window; it must be rendered all the same, but has no
      // rectangle to check.
      if (control->GetControlWindow() == nullptr) continue;
      // A wrapped sum would be negative, so a top of 0 or more shows that the position stopped at
      // a limit.
      EXPECT_GE(control->GetControlWindow()->GetRect().top, 0) << "no position wrapped upwards";
    }
    // Leaving the page makes the controls store their values, so it covers more than the layout.
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 1) << "the page still works";
  });
}

}  // namespace
