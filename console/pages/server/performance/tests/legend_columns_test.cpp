// The performance legend's columns at the widths a page gives it: with room, no caption (the
// key column's too) and no text is cut and the columns fill the width; short of room the
// description gives way first; with less still every column gives way, and the width is still
// filled, never passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/pages/server/performance/host_performance_legend_view.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/report/report_record.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace {

class LegendColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    ASSERT_TRUE(parent_.Create(nullptr, 0, "LegendParent", "Legend", ui::Rect{0, 0, 1200, 300}, ui::style::kVisible));
    ASSERT_TRUE(legend_.Create(&parent_));
    legend_.Localize();
    legend_.AddLegendEntry({"#FF0000", "storage-server-one.example", "CPU Load", "Percent", "40", "100", "0", "55",
                            "Server CPU Usage History of the whole day"});
    legend_.AddLegendEntry({"#0000FF", "127.0.0.1", "RAM Load", "Gigabyte", "2.00", "23.50", "1.25", "12.00",
                            "Server Memory Usage History"});
    legend_.Populate();
  }
  // What column `i` needs at the least: its caption and each of its texts, unpadded (the key
  // column's cells hold no text, only the colour square).
  int Needed(int i) {
    int needed = legend_.GetTextWidth(legend_.GetColumn(i)->caption, true);
    for (int row = 0; row < legend_.records().GetCount(); ++row) {
      needed = std::max(needed, legend_.GetTextWidth(legend_.records().GetAt(row)->GetItem(i)->text, false));
    }
    return needed;
  }
  std::vector<int> WidthsAt(int width) {
    legend_.Move(ui::Rect::FromSize(0, 0, width, 200));
    ui::ProcessPendingMessages();
    legend_.FitColumns();
    std::vector<int> widths;
    for (int i = 0; i < legend_.GetColumnCount(); ++i) widths.push_back(legend_.GetColumn(i)->width);
    return widths;
  }
  static int Sum(const std::vector<int>& widths) {
    int sum = 0;
    for (int width : widths) sum += width;
    return sum;
  }

  ui::Window parent_;
  HostPerformanceLegendView legend_;
};

TEST_F(LegendColumns, ColumnsTakeWhatTheirTextsNeedAndFillTheWidth) {
  const int last = HostPerformanceLegendView::kColumnCount - 1;
  struct Case {
    int width;
    bool allWhole;      // every caption and text shows whole
    bool allButLast;    // every column but the description shows whole
  };
  for (const Case& c : {Case{1150, true, true}, Case{800, false, true}, Case{200, false, false}}) {
    const std::vector<int> widths = WidthsAt(c.width);
    const int client = legend_.GetClientSize().width;
    EXPECT_EQ(Sum(widths), client) << c.width << ": the columns fill the width and pass it nowhere";
    for (int i = 0; i < last; ++i) {
      EXPECT_EQ(widths[i] >= Needed(i), c.allButLast) << c.width << " column " << i;
    }
    EXPECT_EQ(widths[last] >= Needed(last), c.allWhole) << c.width << " the description";
  }
}

}  // namespace
