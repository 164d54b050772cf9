/*
 * Drives a ReportControl through its records, geometry, synthesized mouse and key input and
 * markup, then checks the rows, the selection and the notices a recording parent collected.
 * Records are the stored data and rows are the view built from them: Fill adds records and
 * Populate turns them into rows. The tests address rows by index, so after a sort, a grouping, an
 * expansion or a removal the same index can mean another record. Rectangles and markup bounds
 * depend on layout, so some tests pump messages until these are no longer empty before aiming a
 * click or reading pixels.
 */
#include "platform/ui/report/report_control.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTreeView>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/report/tests/report_test_support.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace ui {
namespace {

using report_test::CenterOf;
using report_test::RecordingParent;

constexpr int kReportId = 1002;
// The values serve both as column indexes and as item indexes, because SetUp adds the columns and
// MakeRecord adds the items in this same order. A literal such as GetItem(3) is therefore the
// kShared cell, and a column that a test adds later gets index 4.
enum Column { kName, kSize, kKind, kShared };

// A report of `parents` servers with `children` devices each: a tree column with the name, a
// size that sorts by number, a kind to group by, and a check-box cell.
class ReportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ReportColumn name = MakeColumn(kName, "Name", 200);
    name.tree_column = true;
    report.AddColumn(name);
    ReportColumn size = MakeColumn(kSize, "Size", 80);
    size.align = ReportAlign::kRight;
    report.AddColumn(size);
    report.AddColumn(MakeColumn(kKind, "Kind", 100));
    ReportColumn shared = MakeColumn(kShared, "Shared", 60);
    shared.sortable = false;
    report.AddColumn(shared);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a control
    // that was not created.
    ASSERT_TRUE(report.Create(&parent, kReportId, "", Rect::FromSize(0, 0, 600, 440)));
  }

  static ReportColumn MakeColumn(int item_index, const char* caption, int width) {
    ReportColumn column;
    column.item_index = item_index;
    column.caption = caption;
    column.width = width;
    return column;
  }

  // Adds to the records already there and clears nothing, so a test that fills twice has to remove
  // the old ones first. Server p gets size p * 10 and device c gets size c: server 3 sorts as 30,
  // and its devices as 0, 1, 2 and so on. The kind alternates by server, with server 0 "even" and
  // server 1 "odd".
  void Fill(int parents, int children) {
    report.BeginUpdate();
    for (int p = 0; p < parents; ++p) {
      // Ownership moves into the report; the pointer returned is what lets the children be added
      // to the stored record.
      ReportRecord* server = report.AddRecord(MakeRecord("server " + std::to_string(p), p * 10.0, p % 2 == 0 ? "even" : "odd"));
      for (int c = 0; c < children; ++c) {
        server->AddChild(MakeRecord("device " + std::to_string(p) + "." + std::to_string(c), c, "device"));
      }
    }
    report.Populate();
    report.EndUpdate();
  }

  // The items must follow the order of Column, since each column finds its text through
  // item_index. The size is stored twice, as text to show and as sort_number to compare: as
  // numbers 90 comes before 100, while as text "100" would come before "90".
  static std::unique_ptr<ReportRecord> MakeRecord(const std::string& name, double size, const std::string& kind) {
    auto record = std::make_unique<ReportRecord>();
    record->AddItem(name);
    // The reference is used up before the next AddItem, so nothing depends on earlier items
    // staying where they are.
    ReportRecordItem& size_item = record->AddItem(std::to_string(static_cast<int>(size)));
    size_item.sort_number = size;
    record->AddItem(kind);
    record->AddItem().has_check_box = true;
    return record;
  }

  std::string NameAt(int row) const {
    const ReportRow* r = report.GetRow(row);
    return r == nullptr ? "<none>" : r->IsGroupRow() ? "[" + r->group_caption + "]" : r->record->GetItem(0)->text;
  }

  // Declared before the report and so destroyed after it, which keeps the parent alive while the
  // control goes.
  RecordingParent parent;
  ReportControl report;
};

TEST_F(ReportFixture, TenThousandRecordTreeSortsGroupsExpandsAndKeepsTheSelection) {
  Fill(1000, 9);
  EXPECT_EQ(report.GetRowCount(), 1000);  // children wait below collapsed rows
  // A record without a row, here a device under a collapsed server, is answered with -1.
  EXPECT_EQ(report.FindRow(report.records().GetAt(0)->children()[0].get()), -1);

  ASSERT_TRUE(report.ExpandRow(0, true));
  // The 1000 servers plus the 9 devices of server 0.
  EXPECT_EQ(report.GetRowCount(), 1009);
  EXPECT_EQ(NameAt(1), "device 0.0");
  EXPECT_EQ(report.GetRow(1)->depth, 1);
  ASSERT_EQ(parent.NoticesWithCode(rn::kRowExpandChanged).size(), 1u);
  // Row 1 is now "device 0.0", which has no children. The notice was counted before this call, so
  // the count covers the one successful expansion.
  EXPECT_FALSE(report.ExpandRow(1, true)) << "a row without children cannot expand";

  report.ExpandAll(true);
  // 1000 servers and 1000 * 9 devices.
  EXPECT_EQ(report.GetRowCount(), 10000);

  // With everything expanded a server takes ten rows, so record 500 is at row 5000. Focusing a row
  // also selects it, which the selection checks below rely on.
  ASSERT_TRUE(report.SetFocusedRow(report.FindRow(report.records().GetAt(500))));
  report.SetSortOrder({{kSize, false}});
  // Descending by size: server 999 has 9990 and leads, and among its own devices the one with size
  // 8 comes first. Children are sorted inside their parent and do not mix with the servers.
  EXPECT_EQ(NameAt(0), "server 999");
  EXPECT_EQ(NameAt(1), "device 999.8") << "children sort by the same key";
  ASSERT_EQ(report.GetSelectedRows().size(), 1u);
  EXPECT_EQ(NameAt(report.GetSelectedRows()[0]), "server 500") << "the selection follows its record";
  EXPECT_EQ(NameAt(report.GetFocusedRow()), "server 500");

  // Grouping looks at the servers' kind: the devices stay under their server although their own
  // kind is "device". The size order still holds within a group, so the largest even server, 998,
  // comes first, and the two group rows bring the count to 10002.
  report.SetGroupOrder({{kKind, true}});
  EXPECT_EQ(NameAt(0), "[even]");
  EXPECT_EQ(NameAt(1), "server 998");
  EXPECT_EQ(report.GetRow(1)->depth, 1);
  EXPECT_EQ(report.GetRowCount(), 10002);
  // Collapsing the first group takes its servers and their devices out of the rows, so the second
  // group row moves up to index 1.
  ASSERT_TRUE(report.ExpandRow(0, false));
  EXPECT_EQ(NameAt(1), "[odd]");
  report.Populate();
  EXPECT_EQ(NameAt(1), "[odd]") << "a collapsed group stays collapsed through a rebuild";
}

TEST_F(ReportFixture, HitTestAndRectanglesAgreeOnRowsHeaderCheckBoxesExpandButtonsAndFooter) {
  Fill(3, 2);
  report.ShowFooter(true);
  report.SetColumnFooter(kSize, "total 30");
  // The footer has no height until a layout has run; the rectangles below are read after that, so
  // that they match what HitTest sees.
  testing::PumpUntil([&] { return report.GetFooterRect().Height() > 0; });

  const Rect row1 = report.GetRowRect(1);
  ASSERT_FALSE(row1.IsEmpty());
  EXPECT_EQ(report.HitTest(CenterOf(report.GetCellRect(1, kKind))), (ReportHitInfo{ReportHitArea::kRow, 1, kKind}));
  // A header hit names a column but no row, hence -1.
  EXPECT_EQ(report.HitTest(CenterOf(report.GetHeaderRect(kSize))), (ReportHitInfo{ReportHitArea::kHeader, -1, kSize}));
  EXPECT_EQ(report.HitTest(CenterOf(report.GetFooterRect())).area, ReportHitArea::kFooter);
  const Rect name = report.GetCellRect(1, kName);
  // The tree column's cell rectangle starts to the right of the expand button, so a point 5 pixels
  // left of it lands on the button. Row 1 has one because its server has two devices.
  EXPECT_EQ(report.HitTest({name.left - 5, (name.top + name.bottom) / 2}), (ReportHitInfo{ReportHitArea::kExpandButton, 1, kName}));
  EXPECT_EQ(report.HitTest({row1.left + 1, report.GetRowRect(2).bottom + 200}), ReportHitInfo{}) << "below the last row";

  // The check box lies at the left of its cell; find it by hit-testing across the cell.
  const Rect shared = report.GetCellRect(0, kShared);
  // A negative x stands for "not found yet". It ends the scan at the first pixel that hits the
  // box, and the 3 pixels added put the click inside the box and not on its edge.
  Point box{-1, -1};
  for (int x = shared.left; x < shared.right && box.x < 0; ++x) {
    if (report.HitTest({x, (shared.top + shared.bottom) / 2}).area == ReportHitArea::kCheckBox) box = {x + 3, (shared.top + shared.bottom) / 2};
  }
  ASSERT_GE(box.x, 0) << "no check box in the cell";
  report_test::MouseAt(report, box, Qt::LeftButton);
  EXPECT_TRUE(report.GetRow(0)->record->GetItem(3)->checked);
  const auto checks = parent.NoticesWithCode(rn::kCheckChanged);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].row, 0);
  EXPECT_EQ(checks[0].column, kShared);
  EXPECT_FALSE(report.SetCheck(0, kName, true)) << "a cell without a check box";
  EXPECT_TRUE(testing::SaveScreenshot(parent, testing::ScreenshotPath("report/report_control")));
}

TEST_F(ReportFixture, UsersClicksKeysAndHeaderClicksReachTheParent) {
  Fill(5, 0);
  const Rect row2 = report.GetRowRect(2);
  report_test::MouseAt(report, CenterOf(row2), Qt::LeftButton);
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{2});
  ASSERT_EQ(parent.NoticesWithCode(rn::kClick).size(), 1u);
  EXPECT_EQ(parent.NoticesWithCode(rn::kClick)[0].row, 2);
  // One click on an unselected row gives one click notice and one selection notice.
  EXPECT_EQ(parent.NoticesWithCode(rn::kSelectionChanged).size(), 1u);

  report_test::MouseAt(report, CenterOf(report.GetRowRect(3)), Qt::RightButton);
  const auto right = parent.NoticesWithCode(rn::kRightClick);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].row, 3);
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{3}) << "a right click selects its row";

  // The last argument makes this a double click. It also leaves the focus on row 1, which the key
  // checks below start from.
  report_test::MouseAt(report, CenterOf(report.GetRowRect(1)), Qt::LeftButton, true);
  ASSERT_EQ(parent.NoticesWithCode(rn::kDoubleClick).size(), 1u);
  EXPECT_EQ(parent.NoticesWithCode(rn::kDoubleClick)[0].row, 1);

  // F5 goes to the parent; the parent swallows Down, so the focus stays.
  parent.answer = [](const NotifyReport& n) { return n.header.code == rn::kKeyDown && n.key == vk::kDown ? 1 : 0; };
  report_test::KeyOn(report, Qt::Key_F5);
  report_test::KeyOn(report, Qt::Key_Down);
  const auto keys = parent.NoticesWithCode(rn::kKeyDown);
  // Both keys are reported, the swallowed one too: the parent's answer decides what the control
  // does afterwards, not whether it asks.
  ASSERT_EQ(keys.size(), 2u);
  // The function key codes follow one another, so F5 is F1 plus 4.
  EXPECT_EQ(keys[0].key, vk::kF1 + 4);
  EXPECT_EQ(keys[0].row, 1);
  EXPECT_EQ(report.GetFocusedRow(), 1);

  // The first click on a header sorts ascending and a second click on the same header reverses it.
  // Sizes run from 0 to 40 here, so "server 4" leads after the second click.
  report_test::MouseAt(report, CenterOf(report.GetHeaderRect(kSize)), Qt::LeftButton);
  EXPECT_EQ(report.sort_order(), (std::vector<ReportOrderKey>{{kSize, true}}));
  report_test::MouseAt(report, CenterOf(report.GetHeaderRect(kSize)), Qt::LeftButton);
  EXPECT_EQ(report.sort_order(), (std::vector<ReportOrderKey>{{kSize, false}}));
  EXPECT_EQ(NameAt(0), "server 4");
  report_test::MouseAt(report, CenterOf(report.GetHeaderRect(kShared)), Qt::LeftButton);
  EXPECT_EQ(report.sort_order(), (std::vector<ReportOrderKey>{{kSize, false}})) << "not sortable";
  // Two clicks changed the order; the click on the unsortable column sent no notice.
  EXPECT_EQ(parent.NoticesWithCode(rn::kSortChanged).size(), 2u);
}

TEST_F(ReportFixture, LooksComeFromTheRecordThenTheItemThenThePaintHook) {
  Fill(2, 0);
  ReportRecord* first = report.records().GetAt(0);
  // The fields are changed directly on the record and its items, and GetCellLook is asked with no
  // Populate in between: the look is worked out from the record's current state. Row 0 shows the
  // precedence: its name takes the record's red, while its size takes the item's own blue.
  first->bold = true;
  first->text_color = Color{200, 0, 0};
  first->GetItem(kSize)->text_color = Color{0, 0, 200};
  first->GetItem(kKind)->background = Color{255, 255, 0};
  EXPECT_TRUE(report.GetCellLook(0, kName).bold);
  EXPECT_EQ(report.GetCellLook(0, kName).text_color, (Color{200, 0, 0}));
  EXPECT_EQ(report.GetCellLook(0, kSize).text_color, (Color{0, 0, 200}));
  EXPECT_EQ(report.GetCellLook(1, kName).text_color, (Color{0, 0, 0}));
  // The hook runs after record and item have been applied and changes the look alone, so the
  // stored kind stays "odd". It may use row.record unchecked because nothing is grouped in this
  // test.
  report.SetPaintHook([](const ReportRow& row, int column, ReportCellLook& look) {
    if (column == kKind && row.record->GetItem(2)->text == "odd") look.text = "odd one";
  });
  EXPECT_EQ(report.GetCellLook(1, kKind).text, "odd one");
  EXPECT_EQ(report.GetCellLook(0, kKind).text, "even");

  // The yellow background reaches the screen.
  report.RedrawRows();
  QImage shot = report_test::ViewOf(report)->viewport()->grab().toImage();
  const Rect cell = report.GetCellRect(0, kKind);
  // GetCellRect answers in the control's coordinates while the picture is of the viewport, so the
  // point is mapped first. A spot near the cell's top right corner is taken to keep clear of the
  // text.
  const QPoint inside = report_test::ViewOf(report)->viewport()->mapFrom(native::WidgetOf(report), QPoint(cell.right - 3, cell.top + 2));
  EXPECT_EQ(QColor(shot.pixel(inside)), QColor(255, 255, 0));
}

TEST_F(ReportFixture, EmptyReportDrawsTheNoItemsTextAndAnswersNoRows) {
  report.SetNoItemsText("There are no items to show in this view.");
  report.Populate();
  EXPECT_EQ(report.GetRowCount(), 0);
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{});
  EXPECT_FALSE(report.SetFocusedRow(0));
  EXPECT_TRUE(report.GetRowRect(0).IsEmpty());
  const QImage empty = report_test::ViewOf(report)->viewport()->grab().toImage();
  // Looks for one pixel clearly darker than a light background (lightness below 200 of 255) in the
  // top 40 rows of pixels, without depending on the font or on the exact place of the text.
  bool has_text = false;
  for (int y = 0; y < 40 && !has_text; ++y) {
    for (int x = 0; x < empty.width() && !has_text; ++x) has_text = QColor(empty.pixel(x, y)).lightness() < 200;
  }
  EXPECT_TRUE(has_text) << "the no-items text is drawn";
}

TEST_F(ReportFixture, ColumnsHideResizeAndRemovingRecordsDropsTheirRowsAndSelection) {
  Fill(4, 1);
  ASSERT_TRUE(report.SetColumnVisible(kKind, false));
  // A hidden column keeps its index: kSize and the others are addressed as before, and the hidden
  // one answers with an empty rectangle and width 0.
  EXPECT_TRUE(report.GetCellRect(0, kKind).IsEmpty());
  EXPECT_EQ(report.GetShownColumnWidth(kKind), 0);
  ASSERT_TRUE(report.SetColumnWidth(kSize, 123));
  EXPECT_EQ(report.GetShownColumnWidth(kSize), 123);
  // There is no column 9, so the call is refused.
  EXPECT_FALSE(report.SetColumnWidth(9, 10));

  // The servers are collapsed, so row 1 is "server 1". Removing its record takes its device along,
  // which leaves three rows.
  ASSERT_TRUE(report.SelectRow(1));
  ASSERT_TRUE(report.records().Remove(report.GetRow(1)->record));
  report.Populate();
  EXPECT_EQ(report.GetRowCount(), 3);
  // The selection belongs to the record and not to the index: "server 2" moves up to row 1 and
  // does not inherit it.
  EXPECT_TRUE(report.GetSelectedRows().empty());
  EXPECT_EQ(NameAt(1), "server 2");
}

// A removal drops the rows before the records go, so a paint meanwhile (the list painted
// while its owner refills it) draws no record that is gone; the rows come back with the next
// Populate, at the end of the update or, without one, when the thread is free, the selection
// and focus on the records that stay.
TEST_F(ReportFixture, RemovalsDropTheRowsFirstAndTheRowsComeBackWithTheSelectionOfWhatStays) {
  // One removal and its expected outcome. The row counts are taken with everything expanded: a
  // server with two devices fills three rows, so removing one leaves 9 - 3 = 6, and removing a
  // single device leaves 8. inUpdate chooses how the rows come back, through EndUpdate or through
  // the message loop.
  struct Case {
    const char* what;
    bool inUpdate;
    std::function<void(ReportControl&)> remove;
    int rowsAfter;
    std::vector<std::string> selectedAfter;
  };
  // Builds the removal for a given record index. The index is captured by value because the
  // returned function runs later, inside the loop.
  const auto topRecord = [](int index) {
    return [index](ReportControl& r) { ASSERT_TRUE(r.records().Remove(r.records().GetAt(index))); };
  };
  const Case cases[] = {
      {"another server in an update", true, topRecord(1), 6, {"server 0"}},
      {"another server alone", false, topRecord(2), 6, {"server 0"}},
      {"a device by its own record", false, [](ReportControl& r) { r.records().GetAt(1)->RemoveChild(r.records().GetAt(1)->children().front().get()); }, 8, {"server 0"}},
      {"the selected server", true, topRecord(0), 6, {}},
      {"every server", true, [](ReportControl& r) { r.records().RemoveAll(); }, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one control, and Fill only adds, so the records left by the previous case go
    // first.
    report.records().RemoveAll();
    Fill(3, 2);
    report.ExpandAll(true);
    ASSERT_EQ(report.GetRowCount(), 9);
    // This selects "server 0" as well, the record that selectedAfter follows.
    ASSERT_TRUE(report.SetFocusedRow(0));
    if (c.inUpdate) report.BeginUpdate();
    c.remove(report);
    // Holds at once, with or without a surrounding update; what differs is when the rows return.
    EXPECT_EQ(report.GetRowCount(), 0) << "no row is left of the records as they were";
    EXPECT_TRUE(report.GetSelectedRows().empty());
    // The list painted now reads no record that went.
    testing::PixelAt(parent, {10, 30});
    if (c.inUpdate) {
      report.EndUpdate();
    } else {
      // Outside an update the rebuild is put off, so the pending messages must run before the rows
      // can be counted.
      ProcessPendingMessages();
    }
    // Expanding again makes the count comparable with rowsAfter, whatever the rebuild left
    // expanded.
    report.ExpandAll(true);
    EXPECT_EQ(report.GetRowCount(), c.rowsAfter);
    std::vector<std::string> selected;
    for (int row : report.GetSelectedRows()) selected.push_back(NameAt(row));
    EXPECT_EQ(selected, c.selectedAfter);
  }
}

TEST_F(ReportFixture, MultipleSelectionAddsRowsAndSingleSelectionReplacesThem) {
  Fill(4, 0);
  report.SelectRow(0);
  // The second argument asks to add to the selection. In single selection it has no such effect,
  // and row 2 replaces row 0.
  report.SelectRow(2, true);
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{2});
  report.SetMultipleSelection(true);
  report.SelectRow(0, true);
  // Row 2 was still selected from before the mode changed, and row 0 joins it. The answer is in
  // row order, not in the order of selecting.
  EXPECT_EQ(report.GetSelectedRows(), (std::vector<int>{0, 2}));
  report.ClearSelection();
  EXPECT_TRUE(report.GetSelectedRows().empty());
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST_F(ReportFixture, MarkupCellsAndHeadersAreDrawnByTheMarkupRenderer) {
  Fill(2, 0);
  ReportRecordItem* caption = report.records().GetAt(0)->GetItem(kName);
  caption->markup = "<TextBlock><Run Foreground='#ff0000'>server 0</Run></TextBlock>";
  ReportColumn header = MakeColumn(kKind, "Kind", 100);
  header.header_markup = "<TextBlock Foreground='#0000ff'>Kind</TextBlock>";
  // A fifth column, index 4, which shows the kind item a second time under a header drawn from
  // markup.
  report.AddColumn(header);
  testing::PumpUntil([&] { return !report.GetHeaderRect(4).IsEmpty(); });

  // Tells whether some pixel of the area passes the given test. It grabs the whole control because
  // the cell and header rectangles are in the control's coordinates. The callers use loose colour
  // limits, since smoothed text edges blend with the background.
  const auto has_color = [&](const Rect& area, auto is_wanted) {
    const QImage shot = native::WidgetOf(report)->grab().toImage();
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if (is_wanted(QColor(shot.pixel(x, y)))) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(has_color(report.GetCellRect(0, kName), [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }))
      << "the red run of the cell's markup";
  // The row without markup is the counter-check: the red found above comes from the markup and not
  // from the list's own drawing.
  EXPECT_FALSE(has_color(report.GetCellRect(1, kName), [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }));
  EXPECT_TRUE(has_color(report.GetHeaderRect(4), [](QColor c) { return c.blue() > 180 && c.red() < 90 && c.green() < 90; }))
      << "the blue header markup";
  EXPECT_EQ(report.GetCellLook(0, kName).text, "server 0") << "the text still sorts and copies";
}

// A link in a cell's markup takes a left click as a link: its handler runs and the row is not
// selected; the rest of the cell is the row's as ever, a handler may rebuild the rows while it
// runs, and a record that is not selectable is selected neither by a click nor by the keys.
TEST_F(ReportFixture, ALinkInAMarkupCellTakesItsClickAndARecordThatIsNotSelectableIsNeverSelected) {
  Fill(3, 0);
  const std::string link = "<TextBlock><Hyperlink Tag='7'>add one</Hyperlink></TextBlock>";
  report.records().GetAt(1)->GetItem(kName)->markup = link;
  report.RedrawRows();
  int clicks = 0;
  report.markup_context().AddHandler(markup::MarkupEvent::kHyperlinkClick,
                                     [&](markup::Element& sender, markup::EventArgs& args) {
                                       // Links are told apart by their tag; one with another tag
                                       // is left unhandled.
                                       if (sender.tag() != "7") return;
                                       args.handled = true;
                                       // The first click is just counted. The second removes the
                                       // records and rebuilds the rows while the control is still
                                       // handling that click, so the control may not use the
                                       // clicked row afterwards.
                                       if (++clicks == 2) {
                                         report.records().RemoveAll();
                                         report.Populate();
                                       }
                                     });
  // The document may not exist yet or may not be laid out yet; null and empty bounds both mean
  // waiting on.
  ASSERT_TRUE(testing::PumpUntil([&] {
    markup::MarkupDocument* document = report.MarkupFor(link);
    return document != nullptr && !document->root()->bounds().IsEmpty();
  }));
  const Rect text = report.MarkupFor(link)->root()->bounds();
  QWidget* viewport = report_test::ViewOf(report)->viewport();
  // The markup's bounds are in the viewport's coordinates, but the mouse helper takes a point of
  // the control, hence the mapping.
  const QPoint onLink = viewport->mapTo(native::WidgetOf(report), QPoint(text.left + 4, (text.top + text.bottom) / 2));
  const Point linkPoint{onLink.x(), onLink.y()};
  // Selects another row first, so that a link click that wrongly selected its own row would show.
  report.SelectRow(0);

  report_test::MouseAt(report, linkPoint, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{0}) << "the click was the link's";
  const Rect cell = report.GetCellRect(1, kName);
  report_test::MouseAt(report, {cell.right - 4, (cell.top + cell.bottom) / 2}, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{1}) << "beside the link the click is the row's";

  report.records().GetAt(2)->selectable = false;
  report_test::MouseAt(report, CenterOf(report.GetRowRect(2)), Qt::LeftButton);
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{1});
  report_test::MouseAt(report, CenterOf(report.GetRowRect(2)), Qt::RightButton);
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{1});
  // Down moves from row 1 to row 2, which cannot be selected, so the old selection goes and
  // nothing replaces it.
  report_test::KeyOn(report, Qt::Key_Down);
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{}) << "the keys pass over it unselected";

  // The rows have neither moved nor scrolled, so the point worked out earlier still meets the
  // link.
  report_test::MouseAt(report, linkPoint, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(report.GetRowCount(), 0) << "rebuilt by the link's handler";
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// The widgets of a destroyed report go later, with its window's widget, but the control and
// its rows may go at once (a panel's list goes with the panel): a layout of the view still
// pending must ask the control for nothing.
TEST(ReportControlDestroyed, AReportGoneWithItsPanelIsAskedNothingByTheViewItLeavesBehind) {
  RecordingParent host;
  Window panel;
  ASSERT_TRUE(panel.Create(&host, 7, "Panel", "", Rect::FromSize(0, 0, 600, 300), style::kVisible));
  ReportControl report;
  int asked = 0;
  // Counts how often the view asks for a row height, which makes a late layout visible as a
  // number.
  report.SetRowHeightHook([&asked](const ReportRow&) {
    ++asked;
    return 20;
  });
  ReportColumn name;
  name.caption = "Name";
  name.width = 200;
  report.AddColumn(name);
  ASSERT_TRUE(report.Create(&panel, kReportId, "", Rect{}));
  report.ShowHeader(false);
  report.Show(true);
  for (int i = 0; i < 3; ++i) report.AddRecord(std::make_unique<ReportRecord>())->AddItem("row " + std::to_string(i));
  report.Populate();
  // The panel's window goes while the report object and its hook are still in scope, so a late
  // question would be counted.
  panel.Destroy();
  // Questions asked up to here are legitimate; those counted from now on come from work that was
  // still pending.
  asked = 0;
  ProcessPendingMessages();
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// A link in a column header's markup takes its left click: its handler runs; beside the link
// the press is the header's own and runs no handler.
TEST_F(ReportFixture, ALinkInAHeadersMarkupTakesItsClick) {
  Fill(2, 0);
  // At 200 pixels the section is wider than its link text, which leaves room for a press beside
  // the link. Its index is 4, after the four fixture columns.
  ReportColumn header = MakeColumn(kKind, "Kind", 200);
  header.header_markup = "<TextBlock><Hyperlink Tag='server'>the server</Hyperlink></TextBlock>";
  report.AddColumn(header);
  int clicks = 0;
  report.markup_context().AddHandler(markup::MarkupEvent::kHyperlinkClick,
                                     [&](markup::Element& sender, markup::EventArgs& args) {
                                       if (sender.tag() != "server") return;
                                       args.handled = true;
                                       ++clicks;
                                     });
  ASSERT_TRUE(testing::PumpUntil([&] { return !report.GetHeaderRect(4).IsEmpty(); }));
  const Rect section = report.GetHeaderRect(4);
  // The text starts at the section's markup margin.
  report_test::MouseAt(report, {section.left + 10, (section.top + section.bottom) / 2}, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  report_test::MouseAt(report, {section.right - 6, (section.top + section.bottom) / 2}, Qt::LeftButton);
  EXPECT_EQ(clicks, 1) << "beside the link";
  const Rect otherHeader = report.GetHeaderRect(kName);
  report_test::MouseAt(report, {otherHeader.left + 10, (otherHeader.top + otherHeader.bottom) / 2}, Qt::LeftButton);
  EXPECT_EQ(clicks, 1) << "a header without markup";
}

}  // namespace
}  // namespace ui
