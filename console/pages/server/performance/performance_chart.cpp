/*
 * Converts performance samples into the markup of a line chart and into the texts of its legend.
 * The calls build on each other: SetChoice, then CalculateLayout for the period and pixel sizes,
 * then SetSamples for the scale, then Markup. Markup runs the Write methods in a fixed order,
 * because the axis and grid writers leave elements open that WriteRightAxis closes. The curves
 * share maximum_, the group counters and lastY_, so WriteSeries restarts the group for each curve.
 * Vertical positions grow downwards, from 5 at the top of the plot to plotBottom_ at its base.
 */
#include "console/pages/server/performance/performance_chart.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "console/pages/server/performance/performance_size_text.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/number_text.h"
#include "platform/os/time.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr int kLabelFontSize = 9;
// Seconds expected from one sample to the next; a sample at least this much later than expected is
// treated as following a gap.
constexpr int kSampleSpacing = 20;
// Divides a gap in the last hour for the "iops" kind, whose layout has fewer points: 3600 / 21 is
// 171, against 180 with a spacing of 20.
constexpr int kIopsSampleSpacing = 21;
constexpr int kTickCount = 11;
// Ten spacings of 22 below gridTop_ 5 end at 225, the value of plotBottom_; change one of these
// and the others have to follow.
constexpr int kTickSpacing = 22;

// printf into a text; every format here is a literal of this file.
template <class... Values>
std::string Format(const char* format, Values... values) {
  // snprintf cuts off whatever goes past 511 characters. The arguments travel through C varargs,
  // so strings have to be passed as c_str() and not as std::string.
  char buffer[512];
  std::snprintf(buffer, sizeof(buffer), format, values...);
  return buffer;
}

// For texts that go straight into the markup.
std::string Text(const char* key) { return ui::markup::EscapeText(GetLocalizationManager().GetText(key)); }

// For the title and the legend rows, which leave this class unescaped.
std::string Plain(const char* key) { return GetLocalizationManager().GetText(key); }

// Pads the minute by hand: 9 hours 5 minutes gives 9:05, and 9 hours 30 gives 9:30. A time that
// cannot be converted gives an empty label.
std::string TimeLabel(int64_t seconds) {
  const auto local = os::ToLocalCalendar(os::FromUnixSeconds(seconds));
  if (!local) return {};
  return local->minute > 9 ? Format("%i:%i", local->hour, local->minute) : Format("%i:0%i", local->hour, local->minute);
}

}  // namespace

void PerformanceChart::SetChoice(int period, int counter, bool isTarget) {
  period_ = period;
  counter_ = counter;
  isTarget_ = isTarget;
}

// A target is "iops" whatever its counter; for a server only counters 3 and 4 are. The result
// selects the query, the layout and the axis labels together, so all three have to see the same
// choice.
std::string PerformanceChart::CounterKind() const {
  return counter_ == 3 || counter_ == 4 || isTarget_ ? "iops" : "cpu";
}

void PerformanceChart::CalculateLayout(int width, int64_t now) {
  frameOpen_ = false;
  now_ = now;
  const int usable = width - 40;
  // The small layout, kept up to a usable width of 546: 7 columns of 78 fill the plot of 546.
  step_ = 3;
  columnCount_ = 7;
  gridTop_ = 5;
  pointCount_ = 27;
  columnWidth_ = 78;
  plotWidth_ = 546;
  plotBottom_ = 225;
  if (usable <= 546) return;
  if (period_ == kLastHour) {
    startTime_ = now_ - 3600;
    // A width of 1000 leaves 960 usable and 886 here, so step_ is 4. The "cpu" kind then gets a
    // plot of 716 with columns of 119, and "iops" one of 684 with columns of 114. The plot is
    // recomputed from the whole step so that the points fill it evenly.
    plotWidth_ = usable - 74;
    pointCount_ = 179;
    step_ = plotWidth_ / 179;
    if (CounterKind() == "iops") {
      pointCount_ = 170;
      plotWidth_ = step_ * pointCount_ + step_;
    } else {
      plotWidth_ = step_ * pointCount_;
    }
    // Six intervals of ten minutes, while columnCount_ stays 7 because the end of the hour has a
    // line and a label too.
    columnWidth_ = plotWidth_ / 6;
  } else {
    startTime_ = now_ - 86400;
    columnCount_ = 9;
    pointCount_ = 180;
    // A width of 1000 gives a step of 4, a plot of 720 and columns of 90. Usable is at least 547
    // here, so the step is at least 2 and AddPoint can divide by it.
    step_ = (usable - 80) / 180;
    plotWidth_ = step_ * 180;
    // Eight intervals of three hours; the ninth column carries the line and label at the end of
    // the day.
    columnWidth_ = plotWidth_ / 8;
  }
  // The full 64-bit seconds: the low 32 bits alone turn negative in 2038.
  beginText_ = Int64ToString(startTime_);
  endText_ = Int64ToString(now_);
}

int64_t PerformanceChart::ValueOf(Curve curve, const ServerPerformanceDescriptor& sample) const {
  switch (curve) {
    case Curve::kCpu: return sample.GetCpuLoad();
    // A load on the percent scale, not bytes; the legend takes the bytes in use from another
    // field.
    case Curve::kRam: return sample.GetMemoryLoad();
    case Curve::kIops: return sample.GetIops();
    case Curve::kReadBandwidth: return static_cast<int64_t>(sample.GetReadBandwidth());
    case Curve::kWriteBandwidth: return static_cast<int64_t>(sample.GetWriteBandwidth());
    case Curve::kTotalBandwidth:
      return static_cast<int64_t>(sample.GetReadBandwidth() + sample.GetWriteBandwidth());
  }
  return 0;
}

// Takes the samples and sets the scale for the chosen curve. The branches have to pick the same
// curve that Markup draws, or the curve would be scaled by another one's maximum.
void PerformanceChart::SetSamples(std::vector<ServerPerformanceDescriptor> samples, int64_t ramTotal) {
  samples_ = std::move(samples);
  // Without samples both stay 0, which HeightOf treats as a flat curve on the base line.
  maximum_ = minimum_ = 0;
  auto range = [this](Curve curve) {
    for (std::size_t i = 0; i < samples_.size(); ++i) {
      const int64_t value = ValueOf(curve, samples_[i]);
      // The first sample seeds both bounds; starting from 0 would keep the minimum at 0 for values
      // that never fall that low.
      maximum_ = i == 0 ? value : std::max(maximum_, value);
      minimum_ = i == 0 ? value : std::min(minimum_, value);
    }
  };
  if (counter_ == 3) {
    range(Curve::kIops);
  } else if (CounterKind() == "cpu") {
    // These values only label the axes, since HeightOf draws both percent curves on a fixed scale
    // of 0 to 100. Counter 2 puts the memory size on the left axis; counter 0 has percent there
    // and the memory size on the right through ramTotal_.
    maximum_ = counter_ == 2 ? ramTotal : 100;
    ramTotal_ = counter_ == 0 ? ramTotal : 0;
  } else if (isTarget_ && counter_ == 0) {
    range(Curve::kReadBandwidth);
  } else if (isTarget_ && counter_ == 1) {
    range(Curve::kWriteBandwidth);
  } else {
    range(Curve::kTotalBandwidth);
  }
}

std::string PerformanceChart::Title() const {
  return Plain("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_HEADER") + " " + FormatPerformancePeriod(startTime_, now_);
}

// Clears what the last call left, then writes the page from left to right. The curves have to come
// between WriteGrid and WriteRightAxis, while the inner grid is still open. With the monitor off
// no curve is written, so rows comes back empty.
std::string PerformanceChart::Markup(bool monitorEnabled, const std::string& serverName, const std::string& objectName,
                                     const std::string& fontFamily, std::vector<PerformanceLegendRow>& rows) {
  markup_.clear();
  rows.clear();
  WriteLeftAxis();
  WriteGrid();
  if (monitorEnabled) {
    const std::string dataObject = isTarget_ ? objectName : serverName;
    if (!isTarget_) {
      switch (counter_) {
        case 0:
          // Two curves over one grid; the legend rows follow the same order, CPU first.
          WriteSeries(Curve::kCpu, serverName, rows);
          WriteSeries(Curve::kRam, serverName, rows);
          break;
        case 1: WriteSeries(Curve::kCpu, serverName, rows); break;
        case 2: WriteSeries(Curve::kRam, serverName, rows); break;
        case 3: WriteSeries(Curve::kIops, dataObject, rows); break;
        default: WriteSeries(Curve::kTotalBandwidth, dataObject, rows); break;
      }
    } else {
      switch (counter_) {
        case 0: WriteSeries(Curve::kReadBandwidth, dataObject, rows); break;
        case 1: WriteSeries(Curve::kWriteBandwidth, dataObject, rows); break;
        case 3: WriteSeries(Curve::kIops, dataObject, rows); break;
        default: WriteSeries(Curve::kTotalBandwidth, dataObject, rows); break;
      }
    }
  } else {
    WriteMonitorDisabledInfo(fontFamily);
  }
  WriteRightAxis();
  return markup_;
}

void PerformanceChart::WriteLeftAxis() {
  const int rightWidth = counter_ == 0 ? 38 : 1;
  // The 75 covers the fixed columns 33, 20 and 20, the extra pixel of the plot column and one
  // more. A plot of 716 with the memory labels gives 829.
  Append(Format("<Page Margin='20,92,0,0' Width='%i'>", plotWidth_ + rightWidth + 75));
  Append("<StackPanel>");
  Append("<StackPanel>");
  Append("<Grid Margin='0,10,0,0' HorizontalAlignment='Center'>");
  Append("<Grid.ColumnDefinitions>");
  Append("<ColumnDefinition Width='33' />");
  Append("<ColumnDefinition Width='20' />");
  Append(Format("<ColumnDefinition Width='%i' />", plotWidth_ + 1));
  Append("<ColumnDefinition Width='20' />");
  Append(Format("<ColumnDefinition Width='%i' />", rightWidth));
  Append("</Grid.ColumnDefinitions>");
  Append("<Grid.RowDefinitions>");
  Append("<RowDefinition Height='280' />");
  Append("<RowDefinition Height='Auto' />");
  Append("<RowDefinition Height='Auto' />");
  Append("</Grid.RowDefinitions>");
  Append("<StackPanel Grid.Column='0'>");
  WriteValueLabels();
  Append("</StackPanel>");
  Append("<StackPanel Grid.Column='1'>");
  Append("<Canvas>");
  WriteTicks(false);
  Append("</Canvas>");
  Append("</StackPanel>");
  // Tells WriteRightAxis that the three elements WriteGrid leaves open have to be closed;
  // CalculateLayout resets it.
  frameOpen_ = true;
}

void PerformanceChart::WriteValueLabels() {
  const char* middleForm = "<TextBlock HorizontalAlignment='Center' Margin='0,97,0,0' FontSize='%i' Text='%s' />";
  std::string bottom = "0";
  if (isTarget_ || counter_ != 2) {
    // Leaves a fifth of headroom above the largest value, with the same factor as HeightOf: a
    // maximum of 500 labels the top 600 and the middle 300. Only the curves that are not
    // percentages use it.
    const auto scaleTop = static_cast<int64_t>(static_cast<double>(maximum_) * 1.2);
    if (CounterKind() == "cpu") {
      Append(Format("<TextBlock HorizontalAlignment='Center' FontSize='%i' Text='%s' />", kLabelFontSize,
                    (Int64ToString(maximum_) + "%").c_str()));
      Append(Format(middleForm, kLabelFontSize, (Int64ToString(maximum_ / 2) + "%").c_str()));
      bottom = "0%";
    } else if (counter_ == 3) {
      Append(Format("<TextBlock HorizontalAlignment='Center' FontSize='%i' Text='%s'/>", kLabelFontSize,
                    Int64ToString(scaleTop).c_str()));
      Append(Format(middleForm, kLabelFontSize, Int64ToString(scaleTop / 2).c_str()));
    } else {
      // One variable passes through both calls, so the middle label is formatted with the unit the
      // top label left in it.
      int unit = kUnitNotChosen;
      const std::string top = FormatPerformanceSize(scaleTop, unit, false);
      const std::string middle = FormatPerformanceSize(scaleTop / 2, unit, false);
      Append(Format("<TextBlock HorizontalAlignment='Center' FontSize='%i' Text='%s'/>", kLabelFontSize, top.c_str()));
      Append(Format(middleForm, kLabelFontSize, middle.c_str()));
    }
  } else {
    // Here each label starts with its own unit, so the top and middle may differ; the zero at the
    // bottom takes the middle one's.
    int topUnit = kUnitNotChosen;
    int middleUnit = kUnitNotChosen;
    const std::string top = FormatPerformanceSize(maximum_, topUnit, true);
    const std::string middle = FormatPerformanceSize(maximum_ / 2, middleUnit, true);
    Append(Format("<TextBlock HorizontalAlignment='Center' FontSize='%i' Text='%s'/>", kLabelFontSize, top.c_str()));
    Append(Format(middleForm, kLabelFontSize, middle.c_str()));
    bottom = "0 " + PerformanceUnitText(middleUnit);
  }
  Append(Format("<TextBlock HorizontalAlignment='Center' Margin='0,97,0,0' FontSize='%i' Text='%s'  />",
                kLabelFontSize, bottom.c_str()));
}

// Draws the tick strip beside the plot, mirrored for the right side. The heights are those of the
// horizontal lines in WriteGrid, so the two have to change together.
void PerformanceChart::WriteTicks(bool right) {
  for (int i = 0; i < kTickCount; ++i) {
    const int y = gridTop_ + kTickSpacing * i;
    // Ticks 0, 5 and 10 lie at 5, 115 and 225, level with the three value labels. Their short
    // black mark is written after the grey line so that it shows on top.
    if (i % 5 == 0) {
      Append(Format("<Line X2='20' Canvas.Top='%i' Stroke='#d3d3d3'/>", y));
      Append(Format(right ? "<Line X2='5' Canvas.Left = '15' Canvas.Top='%i' Stroke='Black'/>"
                          : "<Line X2='5' Canvas.Top='%i' Stroke='Black'/>",
                    y));
    } else {
      Append(Format("<Line X2='20' Canvas.Top='%i' Stroke='#d6d6d6'/>", y));
    }
  }
  const int last = gridTop_ + kTickSpacing * (kTickCount - 1);
  Append(Format(right ? "<Line Y1='5' Canvas.Left = '20' Y2='%i' Stroke='Black'/>" : "<Line Y1='5' Y2='%i' Stroke='Black'/>",
                last));
}

// Draws the background of the plot and the time labels. It leaves its Border, StackPanel and Grid
// open so that the curves land in the same cells.
void PerformanceChart::WriteGrid() {
  Append("<Border Grid.Column='2'>");
  Append("<StackPanel>");
  Append("<Grid>");
  Append("<Grid.ColumnDefinitions>");
  for (int k = 0; k <= columnCount_; ++k) Append("<ColumnDefinition Width='Auto'/>");
  Append("</Grid.ColumnDefinitions>");
  Append("<Grid.RowDefinitions>");
  for (int row = 0; row < 3; ++row) Append(Format("<RowDefinition Height='%i'/>", 110));
  Append("</Grid.RowDefinitions>");
  Append("<StackPanel Grid.Row='0' Grid.Column='0'>");
  Append("<Canvas>");
  for (int i = 0; i < kTickCount; ++i) {
    Append(Format(i % 5 == 0 ? "<Line Canvas.Top='%i' X2='%i' Stroke='#d3d3d3' />"
                             : "<Line Canvas.Top='%i' X2='%i' Stroke='#d6d6d6' />",
                  gridTop_ + kTickSpacing * i, plotWidth_));
  }
  Append("</Canvas>");
  Append("</StackPanel>");
  // Seconds per column: 6 times 600 is the hour and 8 times 10800 the day, so the label of the
  // last column is the end of the period.
  const int64_t columnSeconds = period_ == kLastHour ? 600 : 10800;
  const int quarter = columnWidth_ / 4;
  for (int k = 0; k < columnCount_; ++k) {
    Append(Format("<StackPanel Grid.Column='%i'>", k));
    Append("<Canvas>");
    Append("<Line Y1 ='5'  Y2='225' Stroke='#b3b3b3'></Line>");
    Append("<Line Canvas.Top='225' Y2='5' Stroke='Black'></Line>");
    for (int minor = 1; minor <= 3; ++minor) {
      // Three lines split a column into quarters: a width of 119 gives a quarter of 29 and lines
      // at 30, 59 and 88.
      Append(Format("<Line Y1 ='5' Y2='%i' Canvas.Left = '%i' Stroke='#d6d6d6'></Line>", plotBottom_, minor * quarter + 1));
    }
    Append("</Canvas>");
    Append("</StackPanel>");
    // Pulls a label left towards its grid line; the first stays at the edge and the last moves
    // furthest.
    const int shift = k == 0 ? 0 : k == columnCount_ - 1 ? 23 : 10;
    Append(Format("<StackPanel Grid.Row='3' Grid.Column='%i'>", k));
    Append(Format("<Border Width='%i'>", columnWidth_));
    Append(Format("<TextBlock  Margin = '-%i,15,0,0' FontSize='9' Text='%s'/>", shift,
                  TimeLabel(startTime_ + k * columnSeconds).c_str()));
    Append("</Border>");
    Append("</StackPanel>");
  }
}

// Stands where the curves would be, inside the grid that is still open. The font name arrives as
// plain text and is escaped here.
void PerformanceChart::WriteMonitorDisabledInfo(const std::string& fontFamily) {
  const int x = plotWidth_ / 3;
  Append("<Canvas>");
  Append(Format("<TextBlock Margin='%i,80,0,0' Foreground='#a3a3a3' FontWeight='Bold' FontSize='25'>%s</TextBlock>", x,
                Text("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_INFO").c_str()));
  Append(Format("<TextBlock Margin='%i,115,0,0' FontFamily='%s' FontSize='12'><Hyperlink Foreground='#0045AA' "
                "Tag='%i'>%s</Hyperlink></TextBlock>",
                x + 100, ui::markup::EscapeText(fontFamily).c_str(), kEnableMonitorLink,
                Text("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SUB_INFO").c_str()));
  Append("</Canvas>");
}

void PerformanceChart::WriteRightAxis() {
  // Closes the elements of WriteGrid from the inside out, so that what follows belongs to the
  // outer grid of WriteLeftAxis.
  if (frameOpen_) {
    Append("</Grid>");
    Append("</StackPanel>");
    Append("</Border>");
  }
  // Only the server's combined CPU and memory view has a second scale, the memory size, labelled
  // at full, half and zero.
  if (!isTarget_ && counter_ == 0) {
    int topUnit = kUnitNotChosen;
    int middleUnit = kUnitNotChosen;
    const std::string top = FormatPerformanceSize(ramTotal_, topUnit, true);
    const std::string middle = FormatPerformanceSize(ramTotal_ / 2, middleUnit, true);
    const std::string bottom = "0 " + PerformanceUnitText(middleUnit);
    Append("<StackPanel Grid.Column='4'>");
    Append(Format("<TextBlock Margin='3,0,0,0'  FontSize='%i' Text='%s' />", kLabelFontSize, top.c_str()));
    Append(Format("<TextBlock Margin='3,97,0,0' FontSize='%i' Text='%s' />", kLabelFontSize, middle.c_str()));
    Append(Format("<TextBlock Margin='3,97,0,0' FontSize='%i' Text='%s' />", kLabelFontSize, bottom.c_str()));
    Append("</StackPanel>");
  }
  Append("<StackPanel Grid.Column='3'>");
  Append("<Canvas>");
  WriteTicks(true);
  Append("</Canvas>");
  Append("</StackPanel>");
  Append("</Grid>");
  Append("</StackPanel>");
  Append("</StackPanel>");
  Append("</Page>");
}

// Turns a value into a vertical position. For the percent curves 100 gives 5, 50 gives 115 and 0
// gives 225, in line with the major ticks.
int PerformanceChart::HeightOf(Curve curve, int64_t value) const {
  if (curve == Curve::kCpu || curve == Curve::kRam) {
    return plotBottom_ - static_cast<int>((plotBottom_ - 5) / 100.0 * static_cast<double>(value));
  }
  // All values are 0 or there are none; the scale would be 0 and the division below would fail.
  if (maximum_ == 0) return plotBottom_;
  // Value per pixel with the headroom of the axis labels. For a maximum of 1000 it is about 5.33,
  // so the value 1000 becomes a height of 187 and lies at 23.
  const auto scale = static_cast<float>(static_cast<double>(maximum_) * 1.2 / plotBottom_);
  const auto height = static_cast<int64_t>(static_cast<double>(value) / scale);
  // A height that truncates to 0 goes on the base line; others are measured from 15 above it.
  return height != 0 ? static_cast<int>((plotBottom_ - 15) - height) : plotBottom_;
}

void PerformanceChart::WritePoint(int x, int y) {
  Append(Format("%i %i,", x, y));
  lastY_ = y;
}

// Adds one sample to the open point list and moves x on. `expected` is the time this sample was
// due: it is set to the sample's own time here, and WriteSeries then adds the spacing for the
// next. A sample that is early or on time is drawn normally.
void PerformanceChart::AddPoint(Curve curve, int64_t value, int64_t timestamp, int64_t& expected, int& x) {
  const int64_t gap = timestamp - expected;
  if (gap >= kSampleSpacing) {
    int64_t missing = 0;
    if (period_ == kLastHour) {
      // With a gap of 100 seconds "cpu" misses 5 points and "iops" 4; the loop below runs to i
      // equal to missing and so writes one more, 6 and 5.
      missing = gap / (CounterKind() == "iops" ? kIopsSampleSpacing : kSampleSpacing);
    } else {
      missing = gap / kSampleSpacing / kGroupSize;
    }
    // Never past the plot's end: a time far ahead (a clock gone wrong, a hostile server) would
    // otherwise ask for more points than memory holds.
    const int64_t room = x > plotWidth_ ? 0 : (plotWidth_ - x) / step_ + 1;
    for (int64_t i = 0; missing > 0 && i <= missing && i < room; ++i) {
      WritePoint(x, plotBottom_);
      x += step_;
    }
    // Continues from the late sample, or each later one would count as a gap again. Its own value
    // is not drawn; the points on the base line stand for the stretch.
    expected = timestamp;
    return;
  }
  expected = timestamp;
  if (period_ == kLastHour) {
    WritePoint(x, HeightOf(curve, value));
    x += step_;
    return;
  }
  // The day has more samples than points, so kGroupSize of them are averaged into one. The sum and
  // count persist between calls, and a gap leaves a group in progress untouched.
  groupSum_ += value;
  if (++groupCount_ == kGroupSize) {
    WritePoint(x, HeightOf(curve, groupSum_ / kGroupSize));
    x += step_;
    groupCount_ = 0;
    groupSum_ = 0;
  }
}

// Writes one curve as a polyline and adds its legend row. It walks the samples once, passing each
// to AddPoint for drawing while collecting the legend's figures.
void PerformanceChart::WriteSeries(Curve curve, const std::string& object, std::vector<PerformanceLegendRow>& rows) {
  const bool percent = curve == Curve::kCpu || curve == Curve::kRam;
  Append("<Canvas Grid.Row='0' Grid.Column='0'>");
  Append(Format("<Polyline Stroke='%s'>", curve == Curve::kCpu ? kCpuColour : kCurveColour));
  Append("<Polyline.Points>");
  // The first sample is due at the start of the period, so a history that begins later opens with
  // a stretch on the base line.
  int64_t expected = startTime_;
  int x = 0;
  // The counters are members, and a group left unfinished by the previous curve would leak into
  // this one's first point.
  groupCount_ = 0;
  groupSum_ = 0;
  // The legend reads the memory in use where the curve shows the memory load.
  auto legendValue = [curve, this](const ServerPerformanceDescriptor& sample) {
    return curve == Curve::kRam ? static_cast<int64_t>(sample.GetMemoryUsed()) : ValueOf(curve, sample);
  };
  int64_t latest = 0;
  int64_t sum = 0;
  int64_t largest = 0;
  int64_t smallest = 0;
  // A time more than a period outside the period draws as one at that distance, so that no
  // sum of times from the wire overflows.
  const int64_t period = now_ - startTime_;
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    const ServerPerformanceDescriptor& sample = samples_[i];
    const int64_t time = std::clamp(static_cast<int64_t>(sample.GetTime()), startTime_ - period, now_ + period);
    AddPoint(curve, ValueOf(curve, sample), time, expected, x);
    expected += kSampleSpacing;
    // Overwritten on every pass, so the legend's latest value is that of the last sample in the
    // order received.
    latest = legendValue(sample);
    sum += latest;
    largest = i == 0 ? latest : std::max(largest, latest);
    smallest = i == 0 ? latest : std::min(smallest, latest);
  }
  const auto count = static_cast<int64_t>(samples_.size());
  if (count == 0) {
    // One point keeps the point list from being empty; the curve then gets no legend row.
    Append("0 0,");
  } else if (percent) {
    for (int k = groupCount_; k > 0; --k) {
      WritePoint(x, HeightOf(curve, groupSum_ / kGroupSize));
      x += step_;
    }
  } else if (x < plotWidth_) {
    const bool holdsItsLevel = period_ == kLastHour && count >= 170;
    const int y = holdsItsLevel ? lastY_ : plotBottom_;
    WritePoint(x, y);
    WritePoint(plotWidth_, y);
  }
  Append("</Polyline.Points>");
  Append("</Polyline>");
  Append("</Canvas>");
  // Also keeps the average below from dividing by zero.
  if (count == 0) return;

  PerformanceLegendRow row;
  row.colour = curve == Curve::kCpu ? kCpuColour : kCurveColour;
  row.object = object;
  const int64_t average = sum / count;
  // Formats the four sizes with one unit variable, the latest value first, so the later calls
  // receive the unit that call left. The unit is returned because the memory row names it in its
  // own column.
  auto sizes = [&row, latest, average](int64_t maximum, int64_t minimum) {
    int unit = kUnitNotChosen;
    row.latest = FormatPerformanceSize(latest, unit, false);
    row.maximum = FormatPerformanceSize(maximum, unit, false);
    row.minimum = FormatPerformanceSize(minimum, unit, false);
    row.average = FormatPerformanceSize(average, unit, false);
    return unit;
  };
  const char* measurement = nullptr;
  const char* description = nullptr;
  switch (curve) {
    case Curve::kCpu:
      row.latest = Int64ToString(latest);
      // The percent curves use the bounds collected here, because for them maximum_ holds the top
      // of the axis (100 or the memory size), not a measured value.
      row.maximum = Int64ToString(largest);
      row.minimum = Int64ToString(smallest);
      row.average = Int64ToString(average);
      row.units = Plain("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_UNIT_PERCENT");
      measurement = "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_MEASUREMENT_CPU";
      description = "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_NOTE_CPU";
      break;
    case Curve::kRam: {
      const int unit = sizes(largest, smallest);
      // A unit other than these two leaves the column empty.
      row.units = unit == kUnitMegabytes   ? Plain("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_UNIT_MB")
                  : unit == kUnitGigabytes ? Plain("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_UNIT_GB")
                                           : std::string();
      measurement = "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_MEASUREMENT_RAM";
      description = "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_NOTE_RAM";
      break;
    }
    case Curve::kIops:
      row.latest = Int64ToString(latest);
      // For the remaining curves SetSamples has already measured the bounds over the same samples,
      // without the headroom of the axis.
      row.maximum = Int64ToString(maximum_);
      row.minimum = Int64ToString(minimum_);
      row.average = Int64ToString(average);
      row.units = Plain("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_UNIT_IOPS");
      measurement = "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_MEASUREMENT_IOPS";
      description = isTarget_ ? "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_TARGET_NOTE_TOTAL_IOPS"
                              : "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_NOTE_IOPS";
      break;
    case Curve::kReadBandwidth:
    case Curve::kWriteBandwidth:
    case Curve::kTotalBandwidth:
      sizes(maximum_, minimum_);
      row.units = Plain("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_UNIT_BANDWIDTH");
      if (curve == Curve::kReadBandwidth) {
        measurement = "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_MEASUREMENT_READ_BANDWIDTH";
        description = "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_TARGET_NOTE_READ_BANDWIDTH";
      } else if (curve == Curve::kWriteBandwidth) {
        measurement = "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_MEASUREMENT_WRITE_BANDWIDTH";
        description = "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_TARGET_NOTE_WRITE_BANDWIDTH";
      } else {
        measurement = "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_MEASUREMENT_BANDWIDTH";
        description = isTarget_ ? "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_TARGET_NOTE_TOTAL_BANDWIDTH"
                                : "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SERVER_NOTE_BANDWIDTH";
      }
      break;
  }
  // Each case above sets both keys; a new curve needs its own case, or null would be looked up
  // here.
  row.measurement = Plain(measurement);
  row.description = Plain(description);
  rows.push_back(std::move(row));
}
