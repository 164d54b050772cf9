// The performance picture from samples: the geometry by width and period, the points of the
// curves with missing samples and the day's averaging, the line's end, the scale's labels, the
// legend's rows and colours, the notice of a monitor that is off, and the size texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "console/dialogs/downloads/server_performance_descriptor.h"
#include "console/pages/server/performance/performance_chart.h"
#include "console/pages/server/performance/performance_size_text.h"
#include "console/pages/server/performance/tests/performance_curves.h"
#include "console/pages/server/performance/tests/performance_samples.h"
#include "console/services/localization/localization_manager.h"

namespace {

using performance_testing::CpuSample;
using performance_testing::Curves;
using performance_testing::DataSample;

// A fixed end of the period keeps every expected time and coordinate independent of the clock.
constexpr int64_t kNow = 1'800'000'000;
// 40 pixels of the width are not usable, which leaves 960 here.
constexpr int kWide = 1000;

// Runs the chart through its whole sequence of calls in one helper. The chart and the rows are
// members, so a test can draw several times and also see whether anything is left over from the
// picture before.
class PerformanceChartTest : public ::testing::Test {
 protected:
  // The legend and notice tests compare English texts, so the language has to be set before
  // anything is drawn.
  void SetUp() override { ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us")); }

  // The picture of `samples` for the choice, at width kWide ending at kNow.
  std::string Draw(int period, int counter, bool isTarget, std::vector<ServerPerformanceDescriptor> samples,
                   bool monitor = true, int64_t ramTotal = 0) {
    // The choice comes before the layout because the period and the kind of counter both change
    // the geometry. Samples and memory size set the scale, so they have to be in place before the
    // markup is written.
    chart_.SetChoice(period, counter, isTarget);
    chart_.CalculateLayout(kWide, kNow);
    chart_.SetSamples(std::move(samples), ramTotal);
    return chart_.Markup(monitor, "node1", "iqn.target", "Segoe UI", rows_);
  }
  // Samples every 20 seconds from the start of the period.
  std::vector<ServerPerformanceDescriptor> CpuEvery20(int count, int64_t start, int load) const {
    std::vector<ServerPerformanceDescriptor> samples;
    for (int i = 0; i < count; ++i) samples.push_back(CpuSample(start + 20 * i, load, load, 1024));
    return samples;
  }

  PerformanceChart chart_;
  std::vector<PerformanceLegendRow> rows_;
};

TEST_F(PerformanceChartTest, TheGeometryFollowsTheWidthPeriodAndKind) {
  struct Case {
    const char* what;
    int width, period, counter;
    int step, points, plotWidth, columnWidth, columns;
  };
  const Case cases[] = {
      {"546 usable pixels keep the defaults", 586, 0, 0, 3, 27, 546, 78, 7},
      {"the last hour of the processor", kWide, 0, 0, 4, 179, 716, 119, 7},
      {"the last hour of the operations: one step more", kWide, 0, 3, 4, 170, 684, 114, 7},
      {"the last 24 hours", kWide, 1, 0, 4, 180, 720, 90, 9},
  };
  // A new chart for each case, so that no geometry is carried over from the case before.
  for (const Case& c : cases) {
    PerformanceChart chart;
    chart.SetChoice(c.period, c.counter, false);
    chart.CalculateLayout(c.width, kNow);
    EXPECT_EQ(chart.step(), c.step) << c.what;
    EXPECT_EQ(chart.pointCount(), c.points) << c.what;
    // In the wide cases the plot is a whole number of steps: 179 * 4 = 716 and 180 * 4 = 720,
    // while the operations get (170 + 1) * 4 = 684. The column width is the plot width over one
    // less than the column count, rounded down: 716 / 6 gives 119.
    EXPECT_EQ(chart.plotWidth(), c.plotWidth) << c.what;
    EXPECT_EQ(chart.columnWidth(), c.columnWidth) << c.what;
    EXPECT_EQ(chart.columnCount(), c.columns) << c.what;
  }
}

TEST_F(PerformanceChartTest, ThePeriodsTimesAreSentAsFullSecondsAndANarrowViewKeepsTheLastOnes) {
  // This value does not fit in 32 bits, signed or unsigned, so a narrowed time would show up in
  // the texts. The day's start is 86400 less, 4999913600.
  const int64_t after2038 = 5'000'000'000;
  chart_.SetChoice(1, 0, false);
  chart_.CalculateLayout(kWide, after2038);
  EXPECT_EQ(chart_.beginText(), "4999913600");
  EXPECT_EQ(chart_.endText(), "5000000000");
  // Of 500 pixels 460 are usable, below the limit of 546. The step falls back to the default 3,
  // but the times stay those of the earlier call although the end passed in is a minute later.
  chart_.CalculateLayout(500, after2038 + 60);
  EXPECT_EQ(chart_.beginText(), "4999913600") << "too narrow for a new layout";
  EXPECT_EQ(chart_.step(), 3);
}

TEST_F(PerformanceChartTest, MissingSamplesLieOnTheZeroLineAndTheDayIsAveragedInGroupsOf24) {
  const int64_t start = kNow - 3600;
  // 60 seconds after the one before (40 later than due): 40 / 20 + 1 points on the zero line,
  // the sample itself not drawn.
  std::vector<ServerPerformanceDescriptor> samples = {CpuSample(start, 50, 0, 0), CpuSample(start + 20, 50, 0, 0),
                                                      CpuSample(start + 80, 50, 0, 0)};
  auto curves = Curves(Draw(0, 1, false, samples));
  ASSERT_EQ(curves.size(), 1u);
  // The zero line is at y = 225 and 100 % lies 220 pixels above it, so 50 % is 225 - 110 = 115.
  const int half = 225 - static_cast<int>(220 / 100.0 * 50);
  EXPECT_EQ(curves[0], (std::vector<std::pair<int, int>>{{0, half}, {4, half}, {8, 225}, {12, 225}, {16, 225}}));

  // A time far ahead or behind, as a clock gone wrong or a hostile server gives it, between two
  // samples of the period: the zero line reaches the plot's end and no further.
  const int64_t farTimes[] = {kNow + 10 * 86400, INT64_MAX, INT64_MIN};
  for (const int64_t far : farTimes) {
    for (int period : {0, 1}) {
      for (int counter : {1, 3}) {
        // Counter 1 draws the processor load and counter 3 the operations, so each gets a sample
        // that carries its own value.
        auto sample = [counter](int64_t time) {
          return counter == 1 ? CpuSample(time, 50, 0, 0) : DataSample(time, 7, 0, 0);
        };
        curves = Curves(Draw(period, counter, false, {sample(kNow - 100), sample(far), sample(kNow - 80)}));
        ASSERT_EQ(curves.size(), 1u);
        // The bound is the period's point count plus a small margin, since the samples around the
        // gap may add points of their own. The check on x below allows three steps past the plot
        // for the same reason.
        ASSERT_LE(curves[0].size(), static_cast<std::size_t>(chart_.pointCount()) + 6) << far << " " << period << " " << counter;
        for (const auto& point : curves[0]) {
          EXPECT_LE(point.first, chart_.plotWidth() + 3 * chart_.step()) << far << " " << period << " " << counter;
        }
      }
    }
  }

  // 4320 * 20 seconds is exactly one day. Each group of 24 covers 480 seconds, and the 180th point
  // lies at index 179, hence x = 716.
  curves = Curves(Draw(1, 1, false, CpuEvery20(4320, kNow - 86400, 100)));
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0].size(), 180u) << "4320 samples of 20 seconds, 24 to a point";
  EXPECT_EQ(curves[0].back(), (std::pair<int, int>{179 * 4, 5})) << "100 % at the top";
}

TEST_F(PerformanceChartTest, ADataLineHoldsItsLevelWithAFullHourElseDropsToZeroAtItsEnd) {
  // The scale leaves 20 % above the largest value: 120 spread over 225 pixels is about 0.533 a
  // pixel, so 100 is 187 pixels high after truncation. With the 15 pixels of offset the level is y
  // = 225 - 15 - 187 = 23.
  const int level = 225 - 15 - static_cast<int>(100 / static_cast<float>(100 * 1.2 / 225));
  struct Case {
    int samples;
    std::pair<int, int> end;
  };
  // The data curve has 170 steps and one more (684 pixels): 180 samples run past it and end there.
  const Case cases[] = {{180, {179 * 4, level}}, {170, {684, level}}, {100, {684, 225}}};
  // At 4 pixels a sample, 180 samples end at x = 716, beyond the plot. 170 samples reach 676 and
  // the line is carried on at its level to 684, while 100 samples reach only 396 and the line ends
  // on the zero line at 684.
  for (const Case& c : cases) {
    std::vector<ServerPerformanceDescriptor> samples;
    for (int i = 0; i < c.samples; ++i) samples.push_back(DataSample(kNow - 3600 + 20 * i, 100, 0, 0));
    const auto curves = Curves(Draw(0, 3, false, samples));
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_GE(curves[0].size(), 2u);
    EXPECT_EQ(curves[0].back(), c.end) << c.samples;
    EXPECT_EQ(curves[0][1], (std::pair<int, int>{4, level})) << c.samples;
  }
}

TEST_F(PerformanceChartTest, TheLegendRowsCarryTheCurvesColoursAndValues) {
  const int64_t start = kNow - 3600;
  const int64_t gib = 1024LL * 1024 * 1024;
  std::vector<ServerPerformanceDescriptor> samples = {CpuSample(start, 10, 40, 2 * gib),
                                                      CpuSample(start + 20, 30, 60, 3 * gib)};
  const std::string markup = Draw(0, 0, false, samples, true, 8 * gib);
  ASSERT_EQ(rows_.size(), 2u);
  // The four figures are latest, maximum, minimum and average: loads of 10 and then 30 give 30,
  // 30, 10 and 20.
  EXPECT_EQ(rows_[0], (PerformanceLegendRow{"#d45965", "node1", "CPU Load", "Percent", "30", "30", "10", "20",
                                            "Server CPU Usage History"}));
  // Both sizes are 2048 MB or more, past the 1000 MB limit, so the whole row is in gigabytes.
  EXPECT_EQ(rows_[1], (PerformanceLegendRow{"#525b80", "node1", "RAM Load", "Gigabyte", "3.00", "3.00", "2.00",
                                            "2.50", "Server Memory Usage History"}));
  EXPECT_NE(markup.find("<Polyline Stroke='#d45965'>"), std::string::npos);
  EXPECT_NE(markup.find("Text='100%' />"), std::string::npos) << "percent on the left";
  // The right axis is scaled to the server's memory size passed to the helper, 8 GiB, not to the
  // largest sample of 3 GiB.
  EXPECT_NE(markup.find("Text='8.00 GB' />"), std::string::npos) << "memory on the right";
  EXPECT_NE(markup.find("Text='0 GB' />"), std::string::npos);

  Draw(0, 2, true, {DataSample(start, 7, 1024 * 1024, 512 * 1024)});
  // The draw before left two rows in the same vector, so a count of one also shows that old rows
  // are replaced.
  ASSERT_EQ(rows_.size(), 1u);
  // 1 MiB read and 0.5 MiB written add up to 1.50, and with a single sample all four figures
  // agree. The object is the target's name here, not the server's.
  EXPECT_EQ(rows_[0], (PerformanceLegendRow{"#525b80", "iqn.target", "Bandwidth", "MB per Second", "1.50", "1.50",
                                            "1.50", "1.50",
                                            "Total Bandwidth of all Reads and Writes on all Devices on Target"}))
      << "a target's total bandwidth, read and write added";
}

TEST_F(PerformanceChartTest, NoSamplesOrAMonitorThatIsOffDrawNoCurveAndNoRow) {
  auto curves = Curves(Draw(0, 4, false, {}));
  ASSERT_EQ(curves.size(), 1u);
  // Without samples the markup still holds one polyline, with the single point (0,0), but the
  // legend gets no row for it.
  EXPECT_EQ(curves[0], (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_TRUE(rows_.empty());
  EXPECT_EQ(chart_.maximum(), 0);

  // A sample is supplied on purpose: the notice has to replace the curves even when there is data
  // to draw.
  const std::string off = Draw(0, 0, false, {CpuSample(kNow - 3600, 5, 5, 5)}, false);
  EXPECT_TRUE(Curves(off).empty());
  EXPECT_TRUE(rows_.empty());
  EXPECT_NE(off.find(">Performance Monitor disabled</TextBlock>"), std::string::npos);
  // The tag has to equal kEnableMonitorLink.
  EXPECT_NE(off.find("Tag='5'>Enable Performance Monitor</Hyperlink>"), std::string::npos);
}

TEST(PerformanceSizeText, SizesChooseTheirUnitAndKeepTwoDecimalsBelowTen) {
  const int64_t mib = 1024 * 1024;
  struct Case {
    int64_t value;
    const char* separator;
    bool appendUnit;
    const char* text;
  };
  // 1000 MB is the first size shown in gigabytes: 1000 / 1024 is 0.977, rounded to 0.98. An empty
  // separator falls back to the comma.
  const Case cases[] = {
      {mib * 3 / 2, ".", false, "1.50"},
      {mib * 3 / 2, ",", true, "1,50 MB"},
      {mib * 3 / 2, "", false, "1,50"},
      {123 * mib, ".", true, "123 MB"},
      {999 * mib, ".", true, "999 MB"},
      {1000 * mib, ".", true, "0.98 GB"},
      {1536 * mib, ".", true, "1.50 GB"},
      {0, ".", true, "0.00 MB"},
  };
  for (const Case& c : cases) {
    // The call writes its choice into this variable, so it is reset for each case; otherwise the
    // first case would fix the unit for the rest.
    int unit = kUnitNotChosen;
    EXPECT_EQ(FormatPerformanceSize(c.value, unit, c.appendUnit, c.separator), c.text) << c.value;
  }
  int shared = kUnitNotChosen;
  FormatPerformanceSize(2000 * mib, shared, false, ".");
  // On its own 512 MiB would read "512 MB".
  EXPECT_EQ(FormatPerformanceSize(512 * mib, shared, true, "."), "0.50 GB") << "the first value chose the unit";
  // One zero is enough to make the period invalid, even with a usable end time.
  EXPECT_EQ(FormatPerformancePeriod(0, 5), "Invalid interval");
}

}  // namespace
